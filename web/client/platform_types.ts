// What the client needs of the shell's platform object and toasts; tests hand in smaller fakes.
import type { StorageAdapter as ShellStorageAdapter } from '../shell/desktop_storage'
import type { Platform } from '../shell/platform'
import type { pushToast } from '../shell/toast'

export type StorageAdapter = Pick<ShellStorageAdapter, 'getItem' | 'setItem' | 'removeItem'>

export type ClientPlatform = Pick<Platform, 'platform' | 'fetch' | 'notify'> & {
  storage?: (name?: string) => StorageAdapter
}

export type PushToast = (options: Parameters<typeof pushToast>[0]) => unknown
