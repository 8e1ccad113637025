// The page's side of self-update: check, download and install, restart, and the dialog-driven flow
// of the macOS menu.
import type { DesktopServices, UpdateHandle } from './desktop_services'
import { failureMessage } from './format_error'
import type { UpdateCheckResult } from './platform'
import { ignoreFailure } from './ignore_failure'

export interface UpdaterOptions {
  services: Pick<DesktopServices, 'updater' | 'host' | 'process' | 'dialog' | 'osType'>
  updaterEnabled: boolean
  /** Writes unwritten storage changes; runs before anything that can end the page. */
  flushStorage: () => Promise<void>
}

export function createUpdater({ services, updaterEnabled, flushStorage }: UpdaterOptions) {
  let pending: UpdateHandle | undefined

  const flush = () => flushStorage().catch(ignoreFailure)
  const onWindows = () => services.osType() === 'windows'
  const killSidecar = () => services.host.killSidecar().catch(ignoreFailure)

  async function checkUpdate(): Promise<UpdateCheckResult> {
    if (!updaterEnabled) return { updateAvailable: false }
    let found: UpdateHandle | null
    try {
      found = await services.updater.check()
    } catch (error) {
      // Still "no update" for the periodic check, but a check the user asked for can tell.
      return { updateAvailable: false, error: failureMessage(error) }
    }
    if (!found) return { updateAvailable: false }
    pending = found
    return { updateAvailable: true, version: found.version }
  }

  /** Downloads and installs the pending update; rejects when either step fails, so no caller restarts into the old version. */
  async function update(): Promise<void> {
    if (!updaterEnabled || !pending) return
    await pending.download()
    await flush()
    if (onWindows()) await killSidecar()
    await pending.install()
  }

  async function restart(): Promise<void> {
    await flush()
    await killSidecar()
    await services.process.restart()
  }

  /** The menu's "Check For Updates..." flow; it keeps its own update handle. */
  async function runUpdateDialogFlow(): Promise<void> {
    const { dialog } = services
    let found: UpdateHandle | null
    try {
      found = await services.updater.check()
    } catch {
      await dialog.message('Failed to check for updates', { title: 'Update Check Failed' })
      return
    }
    if (!found) {
      await dialog.message('You are already using the latest version of ZELVO', { title: 'No Update Available' })
      return
    }
    try {
      await found.download()
    } catch {
      await dialog.message('Failed to download update', { title: 'Update Failed' })
      return
    }
    const install = await dialog.ask(`Version ${found.version} of ZELVO has been downloaded, would you like to install it and relaunch?`, {
      title: 'Update Downloaded',
    })
    if (!install) return
    try {
      await flush()
      if (onWindows()) await services.host.killSidecar()
      await found.install()
    } catch {
      await dialog.message('Failed to install update', { title: 'Update Failed' })
      return
    }
    await killSidecar()
    await services.process.restart()
  }

  return { checkUpdate, update, restart, runUpdateDialogFlow }
}
