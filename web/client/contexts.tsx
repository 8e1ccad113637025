// The client's contexts as the page's provider tree mounts them. Each provider builds its value
// from the contexts above it; the logic lives in the plain factories beside this file.
import { createContext, createMemo, Match, onMount, Switch, useContext, type JSX } from 'solid-js'
import { defineContext } from '../shell/define_context'
import { ErrorPage } from '../shell/error_page'
import { usePlatform } from '../shell/platform'
import { pushToast } from '../shell/toast'
import { createPermission } from './auto_accept'
import { createSDK, createSync } from './directory_sync'
import { createGlobalSDK } from './global_sdk'
import { createGlobalSync, type GlobalSync } from './global_sync'
import { createLocal } from './local'
import { createModels, providerCatalog, type ProviderCatalog } from './models'
import { createNotifications } from './notifications'
import type { ClientPlatform } from './platform_types'
import { createServer } from './server'
import { createSettings } from './settings'
import { playSound, soundSource } from './sounds'

const platform = (): ClientPlatform => usePlatform()

const ServerContext = defineContext({
  name: 'Server',
  init: (props: { defaultUrl: string }) => createServer(props.defaultUrl, platform()),
})
export const ServerProvider = ServerContext.provider
export const useServer = ServerContext.use

const GlobalSDKContext = defineContext({
  name: 'GlobalSDK',
  // The active URL is read once: a new URL rebuilds this context and everything below it.
  init: () => createGlobalSDK(useServer().url, platform()),
})
export const GlobalSDKProvider = GlobalSDKContext.provider
export const useGlobalSDK = GlobalSDKContext.use

const GlobalSyncContext = createContext<GlobalSync>()

export function useGlobalSync(): GlobalSync {
  const value = useContext(GlobalSyncContext)
  if (!value) throw new Error('useGlobalSync must be used within GlobalSyncProvider')
  return value
}

export function ConnectingScreen(): JSX.Element {
  return (
    <div
      data-component="connecting-screen"
      class="flex h-full w-full flex-col items-center justify-center gap-2 bg-[var(--background-base)]"
    >
      <div class="animate-pulse text-4xl font-bold">Korth</div>
      <div class="text-[var(--text-weak)]">Đang kết nối...</div>
    </div>
  )
}

export function GlobalSyncProvider(props: { children?: JSX.Element }): JSX.Element {
  const sync = createGlobalSync({ sdk: useGlobalSDK(), toast: pushToast })
  onMount(() => void sync.bootstrap())
  return (
    <GlobalSyncContext.Provider value={sync}>
      <Switch fallback={<ConnectingScreen />}>
        <Match when={sync.error() !== undefined}>
          <ErrorPage error={sync.error()} />
        </Match>
        <Match when={sync.ready()}>{props.children}</Match>
      </Switch>
    </GlobalSyncContext.Provider>
  )
}

const SDKContext = defineContext({
  name: 'SDK',
  init: (props: { directory: string }) => createSDK(useGlobalSDK(), platform(), props.directory),
})
export const SDKProvider = SDKContext.provider
export const useSDK = SDKContext.use

const SyncContext = defineContext({
  name: 'Sync',
  init: () => createSync(useGlobalSync(), useSDK()),
})
export const SyncProvider = SyncContext.provider
export const useSync = SyncContext.use

const PermissionContext = defineContext({
  name: 'Permission',
  init: () => createPermission(useGlobalSDK(), useGlobalSync(), platform()),
})
export const PermissionProvider = PermissionContext.provider
export const usePermission = PermissionContext.use

const SettingsContext = defineContext({
  name: 'Settings',
  init: () => createSettings(platform()),
})
export const SettingsProvider = SettingsContext.provider
export const useSettings = SettingsContext.use

/** The providers of the current directory's store, or of the global store while no directory is known. */
export function useProviderCatalog(): () => ProviderCatalog {
  const globalSync = useGlobalSync()
  return createMemo(() => {
    const directory = globalSync.data.path?.directory
    return providerCatalog(directory ? globalSync.child(directory)[0].provider : globalSync.data.provider)
  })
}

const ModelsContext = defineContext({
  name: 'Models',
  init: () => createModels(useProviderCatalog(), platform()),
})
export const ModelsProvider = ModelsContext.provider
export const useModels = ModelsContext.use

const LocalContext = defineContext({
  name: 'Local',
  // Mounted per working directory inside its Sync; the choice starts afresh with each mount.
  init: () => {
    const sync = useSync()
    return createLocal({
      agents: () => sync.data.agent,
      config: () => sync.data.config,
      catalog: useProviderCatalog(),
      models: useModels(),
    })
  },
})
export const LocalProvider = LocalContext.provider
export const useLocal = LocalContext.use

const NotificationContext = defineContext({
  name: 'Notification',
  init: () => {
    const settings = useSettings()
    return createNotifications(useGlobalSDK(), useGlobalSync(), platform(), {
      notifications: settings.notifications,
      sounds: settings.sounds,
      soundSource,
      playSound,
    })
  },
})
// Only the provider is used: it posts and records notifications as events arrive, and no view
// reads the records, so the context has no hook.
export const NotificationProvider = NotificationContext.provider
