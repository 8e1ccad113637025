import { createRoot } from 'solid-js'
import { describe, expect, it } from 'vitest'
import { createSettings, monoFontStacks, settingsDefaults } from './settings'
import { memoryPlatform } from './test_platform'

async function loaded(stored?: unknown) {
  const platform = memoryPlatform(stored === undefined ? {} : { 'default.dat': { 'settings.v3': JSON.stringify(stored) } })
  const root = document.createElement('div')
  const settings = createRoot(() => createSettings(platform, root))
  await new Promise<void>((resolve) => {
    const wait = () => (settings.ready() ? resolve() : setTimeout(wait, 1))
    wait()
  })
  const stored_ = () => JSON.parse(platform.files['default.dat']['settings.v3'])
  return { settings, root, stored: stored_ }
}

describe('settings over the stored value', () => {
  it.each([
    ['nothing stored', undefined, { agent: 'staplebops-01', errors: 'nope-03', startup: true, font: 'ibm-plex-mono' }],
    [
      'a value without the sounds group',
      { notifications: { agent: false } },
      { agent: 'staplebops-01', errors: 'nope-03', startup: true, font: 'ibm-plex-mono' },
    ],
    [
      'a group stored as null',
      { sounds: null, updates: null },
      { agent: 'staplebops-01', errors: 'nope-03', startup: true, font: 'ibm-plex-mono' },
    ],
    [
      'members stored as null',
      { sounds: { agent: null }, appearance: { font: null } },
      { agent: 'staplebops-01', errors: 'nope-03', startup: true, font: 'ibm-plex-mono' },
    ],
    [
      'earlier choices',
      { sounds: { errors: 'yup-02' }, updates: { startup: false }, appearance: { font: 'hack' } },
      { agent: 'staplebops-01', errors: 'yup-02', startup: false, font: 'hack' },
    ],
  ])('%s', async (_name, stored, expected) => {
    const { settings } = await loaded(stored)
    expect({
      agent: settings.sounds.agent(),
      errors: settings.sounds.errors(),
      startup: settings.updates.startup(),
      font: settings.appearance.font(),
    }).toEqual(expected)
  })

  it('keeps what an earlier version stored, including members it does not know, and writes the whole value', async () => {
    const { settings, stored } = await loaded({
      general: { releaseNotes: false },
      keybinds: { 'session.new': 'mod+n' },
      legacy: { kept: 1 },
    })
    expect(settings.general.releaseNotes()).toBe(false)
    expect(settings.keybinds.get('session.new')).toBe('mod+n')
    settings.notifications.setErrors(true)
    expect(stored()).toMatchObject({
      general: { releaseNotes: false, autoSave: true },
      keybinds: { 'session.new': 'mod+n' },
      legacy: { kept: 1 },
      notifications: { agent: true, permissions: true, errors: true },
    })
  })

  it('writes into a group stored as null without losing the write', async () => {
    const { settings, stored } = await loaded({ sounds: null })
    settings.sounds.setPermissions('alert-01')
    expect(settings.sounds.permissions()).toBe('alert-01')
    expect(settings.sounds.agent()).toBe('staplebops-01')
    expect(stored().sounds).toEqual({ permissions: 'alert-01' })
  })

  it('never changes the defaults', async () => {
    const { settings } = await loaded()
    settings.sounds.setAgent('nope-01')
    settings.keybinds.set('a', 'b')
    expect(settingsDefaults.sounds.agent).toBe('staplebops-01')
    expect(settingsDefaults.keybinds).toEqual({})
  })

  it('resets one key binding or all of them', async () => {
    const { settings, stored } = await loaded({ keybinds: { a: 'mod+a', b: 'none' } })
    settings.keybinds.reset('a')
    expect(stored().keybinds).toEqual({ b: 'none' })
    settings.keybinds.set('c', 'mod+c')
    settings.keybinds.resetAll()
    expect(stored().keybinds).toEqual({})
    expect(settings.keybinds.get('b')).toBeUndefined()
  })

  it('sets the code font on the root, falling back to IBM Plex Mono for an unknown id', async () => {
    const { settings, root } = await loaded({ appearance: { font: 'fira-code' } })
    const mono = () => root.style.getPropertyValue('--font-family-mono')
    expect(mono()).toBe(monoFontStacks['fira-code'])
    expect(mono().startsWith('"Fira Code Nerd Font", "FiraMono Nerd Font", "FiraMono Nerd Font Mono", "IBM Plex Mono"')).toBe(true)
    settings.appearance.setFont('comic-mono')
    expect(mono()).toBe(monoFontStacks['ibm-plex-mono'])
    expect(mono()).toBe(
      '"IBM Plex Mono", "IBM Plex Mono Fallback", ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, "Liberation Mono", "Courier New", monospace',
    )
  })
})
