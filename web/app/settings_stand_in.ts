// The few preferences the shell reads before the settings context exists: release notes, the
// start-up update check, key-binding overrides and the notification switches, read from and
// written to the settings' own stored value (other members of that value are kept as they are).
import { createStore } from 'solid-js/store'
import { createPersistedStore } from '../client/persisted_store'
import type { NotificationSettings } from '../client/notifications'
import type { ClientPlatform } from '../client/platform_types'
import { defineContext } from '../shell/define_context'

export interface ShellSettings {
  ready: () => boolean
  /** What notifications read; sounds stay silent until the sound catalogue exists. */
  notifications: NotificationSettings
  releaseNotes: () => boolean
  setReleaseNotes: (on: boolean) => void
  updatesAtStart: () => boolean
  keybinds: () => Record<string, string | undefined>
}

export function shellSettings(platform: ClientPlatform): ShellSettings {
  const [store, setStore, , ready] = createPersistedStore('settings.v3', createStore({
      general: { releaseNotes: true },
      updates: { startup: true },
      keybinds: {} as Record<string, string | undefined>,
      notifications: { agent: true, errors: false },
      sounds: { agent: 'staplebops-01', errors: 'nope-03' },
    }), platform)
  return {
    ready,
    releaseNotes: () => store.general?.releaseNotes ?? true,
    setReleaseNotes: (on) => setStore('general', 'releaseNotes', on),
    updatesAtStart: () => store.updates?.startup ?? true,
    keybinds: () => store.keybinds ?? {},
    notifications: {
      notifications: { agent: () => store.notifications?.agent ?? true, errors: () => store.notifications?.errors ?? false },
      sounds: { agent: () => store.sounds?.agent ?? 'staplebops-01', errors: () => store.sounds?.errors ?? 'nope-03' },
      soundSource: () => undefined,
      playSound: () => undefined,
    },
  }
}

const ShellSettingsContext = defineContext({ name: 'ShellSettings', init: (props: { platform: ClientPlatform }) => shellSettings(props.platform) })
export const ShellSettingsProvider = ShellSettingsContext.provider
export const useShellSettings = ShellSettingsContext.use
