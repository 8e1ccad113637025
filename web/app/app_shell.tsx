// The frame of every route for the server's current working directory.
import { Show, type JSX } from 'solid-js'
import { LocalProvider, SDKProvider, SyncProvider, useGlobalSync, useSettings } from '../client/contexts'
import { useCommand } from '../shell/command'
import { useDialog } from '../shell/dialog'
import { useLayout } from '../shell/layout'
import { usePlatform } from '../shell/platform'
import { IconButton, LogoWordmark, ResizeHandle, useLanguage, WindowThemeSync } from '../shell/ui'
import { createUpdateChecks } from '../shell/update_checks'
import { DirectoryData } from './directory_data'
import { SettingsDialog } from './settings_dialog'
import { Sidebar } from './sidebar'

export function AppShell(props: { children?: JSX.Element }): JSX.Element {
  const globalSync = useGlobalSync()
  const language = useLanguage()
  const directory = () => globalSync.data.path?.directory ?? ''
  // Asking for the child store starts loading it.
  const hasDirectory = () => {
    const dir = directory()
    if (dir) globalSync.child(dir)
    return dir !== ''
  }
  const settings = useSettings()
  createUpdateChecks({ platform: usePlatform(), startup: settings.updates.startup, t: (key, params) => language.t(key, params) ?? key })

  return (
    <Show
      when={hasDirectory()}
      fallback={
        <div data-component="app-loading" class="flex h-full w-full flex-col items-center justify-center bg-background-base">
          <LogoWordmark class="w-[36rem] animate-pulse opacity-[0.12]" />
          <div class="text-14-regular mt-8 text-text-weak">Loading...</div>
        </div>
      }
    >
      <SDKProvider directory={directory()}>
        <SyncProvider>
          <DirectoryData directory={directory}>
            <DirectoryShell directory={directory}>{props.children}</DirectoryShell>
          </DirectoryData>
        </SyncProvider>
      </SDKProvider>
    </Show>
  )
}

export function DirectoryShell(props: { directory: () => string; children?: JSX.Element }): JSX.Element {
  const command = useCommand()
  const dialog = useDialog()
  const layout = useLayout()
  const language = useLanguage()
  const openSettings = () => dialog.show(() => <SettingsDialog />)

  command.register(() => [
    {
      id: 'settings.open',
      title: language.t('settings.tab.general') ?? 'General',
      category: language.t('settings.section.desktop') ?? 'Desktop',
      keybind: 'mod+comma',
      onSelect: openSettings,
    },
  ])
  return (
    <LocalProvider>
      <WindowThemeSync desktop />
      <div data-component="app-frame" data-weft-drag-region="" class="flex h-full w-full flex-row bg-background-base">
        {/* Positioned, so that the handle sits on the column's own right edge. */}
        <div
          data-slot="sidebar-column"
          class="relative hidden h-full shrink-0 border-r border-border-weak-base transition-[width] duration-200 xl:block"
          style={{ width: `${layout.sidebar.opened() ? layout.sidebar.width() : 48}px` }}
        >
          <Sidebar openSettings={openSettings} />
          <Show when={layout.sidebar.opened()}>
            <ResizeHandle
              direction="horizontal"
              size={layout.sidebar.width()}
              min={180}
              max={400}
              onResize={(width) => layout.sidebar.resize(width)}
            />
          </Show>
        </div>
        {/* Below 1280 px the menu button lies over the pane's top left corner: the pane tells its
            content how much room to leave there. Isolated, so that no layer of the page (the
            composer's dock) rises above the menu's sheet. */}
        <main data-slot="main-pane" class="relative isolate min-w-0 flex-1 overflow-hidden max-xl:[--menu-button-room:52px]">
          <IconButton
            icon="menu"
            variant="ghost"
            aria-label="Menu"
            class="fixed left-3 top-3 z-30 size-8 rounded-md border border-border-weak-base xl:hidden"
            onClick={() => layout.mobileSidebar.toggle()}
          />
          {props.children}
        </main>
        <div
          data-slot="mobile-sheet-layer"
          class="fixed inset-0 z-40 xl:hidden"
          classList={{ 'pointer-events-none': !layout.mobileSidebar.opened() }}
          onClick={(event) => event.target === event.currentTarget && layout.mobileSidebar.hide()}
        >
          <div
            data-slot="mobile-sheet"
            class="pointer-events-auto fixed left-0 top-0 z-50 h-full w-72 border-r border-border-weak-base bg-background-base transition-transform duration-200"
            classList={{ '-translate-x-full': !layout.mobileSidebar.opened() }}
            onClick={(event) => event.stopPropagation()}
          >
            <Sidebar forceExpanded openSettings={openSettings} />
          </div>
        </div>
      </div>
    </LocalProvider>
  )
}
