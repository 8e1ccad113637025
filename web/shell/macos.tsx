// The macOS-only parts of the desktop: the window drag bar and the application menu. On every
// other system none of this exists.
import { Show, type JSX } from 'solid-js'
import type { DesktopServices, SubmenuSpec } from './desktop_services'
import { failureMessage } from './format_error'

export const isMac = (services: Pick<DesktopServices, 'osType'>) => services.osType() === 'macos'

export function WindowDragBar(props: { services: Pick<DesktopServices, 'osType'> }): JSX.Element {
  return (
    <Show when={isMac(props.services)}>
      <div
        data-component="window-drag-bar"
        data-weft-drag-region=""
        class="fixed top-0 right-px left-px z-50 h-8 border-b border-border-weak-base bg-background-base"
      />
    </Show>
  )
}

export function macMenu(
  services: Pick<DesktopServices, 'host' | 'dialog'>,
  updaterEnabled: boolean,
  runUpdateDialogFlow: () => Promise<void>,
): SubmenuSpec[] {
  const installCli = async () => {
    try {
      const path = await services.host.installCli()
      await services.dialog.message(`CLI installed to ${path}\n\nRestart your terminal to use the 'quenra' command.`, {
        title: 'CLI Installed',
      })
    } catch (error) {
      await services.dialog.message(`Failed to install CLI: ${failureMessage(error)}`, {
        title: 'Installation Failed',
      })
    }
  }
  return [
    {
      text: 'Quenra',
      items: [
        { standard: 'about' },
        { text: 'Check For Updates...', enabled: updaterEnabled, action: () => void runUpdateDialogFlow() },
        { text: 'Install CLI...', action: () => void installCli() },
        { standard: 'separator' },
        { standard: 'hide' },
        { standard: 'hide-others' },
        { standard: 'show-all' },
        { standard: 'separator' },
        { standard: 'quit' },
      ],
    },
    {
      text: 'Edit',
      items: [
        { standard: 'undo' },
        { standard: 'redo' },
        { standard: 'separator' },
        { standard: 'cut' },
        { standard: 'copy' },
        { standard: 'paste' },
        { standard: 'select-all' },
      ],
    },
  ]
}

/** Builds and sets the application menu on macOS; does nothing elsewhere. */
export function installMacMenu(
  services: Pick<DesktopServices, 'osType' | 'host' | 'dialog' | 'menu'>,
  updaterEnabled: boolean,
  runUpdateDialogFlow: () => Promise<void>,
): Promise<void> {
  if (!isMac(services)) return Promise.resolve()
  return services.menu
    .setAppMenu(macMenu(services, updaterEnabled, runUpdateDialogFlow))
    .catch((error) => console.error('[Menu] Failed to set the application menu:', error))
}
