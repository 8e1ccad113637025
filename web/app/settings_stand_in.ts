// The few preferences the shell reads before the settings context exists: release notes, the
// start-up update check and key-binding overrides, read from and written to the settings' own
// stored value (other members of that value are kept as they are).
import { createStore } from 'solid-js/store'
import { createPersistedStore } from '../client/persisted_store'
import type { ClientPlatform } from '../client/platform_types'
import { defineContext } from '../shell/define_context'
import { loadedValue } from './persisted_ready'

export interface ShellSettings {
  ready: () => boolean
  releaseNotes: () => boolean
  setReleaseNotes: (on: boolean) => void
  updatesAtStart: () => boolean
  keybinds: () => Record<string, string | undefined>
}

export function shellSettings(platform: ClientPlatform): ShellSettings {
  const [store, setStore, load] = createPersistedStore('settings.v3', createStore({ general: { releaseNotes: true }, updates: { startup: true }, keybinds: {} as Record<string, string | undefined> }), platform)
  return {
    ready: loadedValue(load),
    releaseNotes: () => store.general?.releaseNotes ?? true,
    setReleaseNotes: (on) => setStore('general', 'releaseNotes', on),
    updatesAtStart: () => store.updates?.startup ?? true,
    keybinds: () => store.keybinds ?? {},
  }
}

const ShellSettingsContext = defineContext({ name: 'ShellSettings', init: (props: { platform: ClientPlatform }) => shellSettings(props.platform) })
export const ShellSettingsProvider = ShellSettingsContext.provider
export const useShellSettings = ShellSettingsContext.use
