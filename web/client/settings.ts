// The user's preferences of the desktop app: kept under `settings.v3`, each value read with its
// default, and the code font applied to the page.
import { createEffect } from 'solid-js'
import { createStore, reconcile } from 'solid-js/store'
import { createPersistedStore } from './persisted_store'
import type { ClientPlatform } from './platform_types'

export interface SettingsValueStored {
  general: { autoSave: boolean; releaseNotes: boolean }
  updates: { startup: boolean }
  appearance: { fontSize: number; font: string }
  keybinds: Record<string, string | undefined>
  permissions: { autoApprove: boolean }
  notifications: { agent: boolean; permissions: boolean; errors: boolean }
  sounds: { agent: string; permissions: string; errors: string }
}

function deepFreeze<T>(value: T): T {
  if (typeof value === 'object' && value !== null) {
    for (const member of Object.values(value)) deepFreeze(member)
    Object.freeze(value)
  }
  return value
}

export const settingsDefaults: Readonly<SettingsValueStored> = deepFreeze({
  general: { autoSave: true, releaseNotes: true },
  updates: { startup: true },
  appearance: { fontSize: 14, font: 'ibm-plex-mono' },
  keybinds: {},
  permissions: { autoApprove: false },
  notifications: { agent: true, permissions: true, errors: false },
  sounds: { agent: 'staplebops-01', permissions: 'staplebops-02', errors: 'nope-03' },
})

const SYSTEM_MONO = ['ui-monospace', 'SFMono-Regular', 'Menlo', 'Monaco', 'Consolas', '"Liberation Mono"', '"Courier New"', 'monospace']
const PLEX = ['"IBM Plex Mono"', '"IBM Plex Mono Fallback"']
const ownFamilies: Record<string, string[]> = {
  'ibm-plex-mono': [],
  'cascadia-code': ['Cascadia Code Nerd Font', 'Cascadia Code NF', 'Cascadia Mono NF'],
  'fira-code': ['Fira Code Nerd Font', 'FiraMono Nerd Font', 'FiraMono Nerd Font Mono'],
  hack: ['Hack Nerd Font', 'Hack Nerd Font Mono'],
  inconsolata: ['Inconsolata Nerd Font', 'Inconsolata Nerd Font Mono'],
  'intel-one-mono': ['Intel One Mono Nerd Font', 'IntoneMono Nerd Font', 'IntoneMono Nerd Font Mono'],
  iosevka: ['Iosevka Nerd Font', 'Iosevka Nerd Font Mono'],
  'jetbrains-mono': [
    'JetBrains Mono Nerd Font',
    'JetBrainsMono Nerd Font Mono',
    'JetBrainsMonoNL Nerd Font',
    'JetBrainsMonoNL Nerd Font Mono',
  ],
  'meslo-lgs': ['Meslo LGS Nerd Font', 'MesloLGS Nerd Font', 'MesloLGM Nerd Font'],
  'roboto-mono': ['Roboto Mono Nerd Font', 'RobotoMono Nerd Font', 'RobotoMono Nerd Font Mono'],
  'source-code-pro': ['Source Code Pro Nerd Font', 'SauceCodePro Nerd Font', 'SauceCodePro Nerd Font Mono'],
  'ubuntu-mono': ['Ubuntu Mono Nerd Font', 'UbuntuMono Nerd Font', 'UbuntuMono Nerd Font Mono'],
}

/** Each code-font id with its CSS font-family list, in the order the settings offer them. */
export const monoFontStacks: Readonly<Record<string, string>> = Object.fromEntries(
  Object.entries(ownFamilies).map(([id, own]) => [id, [...own.map((f) => `"${f}"`), ...PLEX, ...SYSTEM_MONO].join(', ')]),
)

export function monoFontStack(id: string | undefined): string {
  return monoFontStacks[id ?? ''] ?? monoFontStacks['ibm-plex-mono']
}

type Group = Exclude<keyof SettingsValueStored, 'keybinds'>

export function createSettings(platform: ClientPlatform, root: HTMLElement = document.documentElement) {
  const [store, setStore, , ready] = createPersistedStore(
    'settings.v3',
    createStore<SettingsValueStored>(structuredClone(settingsDefaults) as SettingsValueStored),
    platform,
  )

  // A stored value may lack a group or hold null in it; such a value reads as its default.
  function reader<G extends Group, K extends keyof SettingsValueStored[G]>(group: G, key: K) {
    return (): SettingsValueStored[G][K] => {
      const value = (store[group] as SettingsValueStored[G] | null | undefined)?.[key]
      return value ?? settingsDefaults[group][key]
    }
  }
  function writer<G extends Group, K extends keyof SettingsValueStored[G]>(group: G, key: K) {
    return (value: SettingsValueStored[G][K]) =>
      (setStore as (group: G, update: (current: unknown) => unknown) => void)(group, (current) => ({
        ...(typeof current === 'object' && current !== null ? current : {}),
        [key]: value,
      }))
  }
  const setKeybinds = (update: (map: Record<string, string | undefined>) => Record<string, string | undefined>) =>
    setStore('keybinds', reconcile(update({ ...(store.keybinds ?? {}) })))

  const appearance = {
    fontSize: reader('appearance', 'fontSize'),
    setFontSize: writer('appearance', 'fontSize'),
    font: reader('appearance', 'font'),
    setFont: writer('appearance', 'font'),
  }

  createEffect(() => root.style.setProperty('--font-family-mono', monoFontStack(appearance.font())))

  return {
    ready,
    current: store,
    general: {
      autoSave: reader('general', 'autoSave'),
      setAutoSave: writer('general', 'autoSave'),
      releaseNotes: reader('general', 'releaseNotes'),
      setReleaseNotes: writer('general', 'releaseNotes'),
    },
    updates: { startup: reader('updates', 'startup'), setStartup: writer('updates', 'startup') },
    appearance,
    keybinds: {
      get: (id: string): string | undefined => store.keybinds?.[id],
      set: (id: string, text: string) => setKeybinds((map) => ({ ...map, [id]: text })),
      reset: (id: string) =>
        setKeybinds((map) => {
          delete map[id]
          return map
        }),
      resetAll: () => setKeybinds(() => ({})),
    },
    permissions: { autoApprove: reader('permissions', 'autoApprove'), setAutoApprove: writer('permissions', 'autoApprove') },
    notifications: {
      agent: reader('notifications', 'agent'),
      setAgent: writer('notifications', 'agent'),
      permissions: reader('notifications', 'permissions'),
      setPermissions: writer('notifications', 'permissions'),
      errors: reader('notifications', 'errors'),
      setErrors: writer('notifications', 'errors'),
    },
    sounds: {
      agent: reader('sounds', 'agent'),
      setAgent: writer('sounds', 'agent'),
      permissions: reader('sounds', 'permissions'),
      setPermissions: writer('sounds', 'permissions'),
      errors: reader('sounds', 'errors'),
      setErrors: writer('sounds', 'errors'),
    },
  }
}

export type Settings = ReturnType<typeof createSettings>
