// `DesktopPlatform`: the page's one object for the desktop, built once before the first render.
import version from '../../VERSION?raw'
import { createDesktopFetch } from './desktop_fetch'
import { createNotify } from './desktop_notify'
import type { DesktopServices } from './desktop_services'
import { createStorageFactory } from './desktop_storage'
import { createUpdater } from './desktop_update'
import { guardedOpenLink } from './open_link'
import type { Platform } from './platform'
import { zelvoGlobal } from './zelvo_global'

export const APP_VERSION: string = version.trim()

export interface DesktopPlatformOptions {
  services: DesktopServices
  /** `window.__ZELVO__.updaterEnabled`, read once. */
  updaterEnabled: boolean
  /** Where page-hide is observed; the page's window. */
  target?: Pick<Window, 'addEventListener'>
}

export type DesktopPlatform = Platform &
  Required<Pick<Platform, 'storage' | 'checkUpdate' | 'update' | 'restart' | 'fetch'>> & {
    runUpdateDialogFlow(): Promise<void>
    flushStorage(): Promise<void>
  }

export function readUpdaterFlag(): boolean {
  return zelvoGlobal()?.updaterEnabled === true
}

export function createDesktopPlatform({ services, updaterEnabled, target }: DesktopPlatformOptions): DesktopPlatform {
  const storage = createStorageFactory((name) => services.store.load(name))
  const updater = createUpdater({ services, updaterEnabled, flushStorage: storage.flushAll })
  // Changes still inside the write-behind window would be lost with the page.
  target?.addEventListener('pagehide', () => void storage.flushAll())

  return {
    platform: 'desktop',
    version: APP_VERSION,
    openDirectoryPickerDialog: (options) =>
      services.dialog.open({ directory: true, multiple: options?.multiple ?? false, title: options?.title ?? 'Choose a folder' }),
    openFilePickerDialog: (options) =>
      services.dialog.open({ directory: false, multiple: options?.multiple ?? false, title: options?.title ?? 'Choose a file' }),
    saveFilePickerDialog: (options) => services.dialog.save({ title: options?.title ?? 'Save file', defaultPath: options?.defaultPath }),
    openLink: guardedOpenLink((url) => services.shell.open(url)),
    storage: storage.storage,
    secrets: services.secret,
    flushStorage: storage.flushAll,
    checkUpdate: updater.checkUpdate,
    update: updater.update,
    restart: updater.restart,
    runUpdateDialogFlow: updater.runUpdateDialogFlow,
    notify: createNotify(services),
    fetch: createDesktopFetch(services.http),
  }
}
