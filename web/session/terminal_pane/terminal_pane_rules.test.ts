import { describe, expect, it } from 'vitest'
import { loadBuiltInTheme } from '../../shell/ui'
import { terminalColors, terminalDefaultColors } from './terminal_colors'
import { terminalKeyRole } from './terminal_keys'
import { terminalSocketUrl } from './terminal_pane'

const tokyonight = (await loadBuiltInTheme('tokyonight'))!

describe('terminal colours', () => {
  it('are the defaults of the mode without a theme or without seeds', () => {
    expect(terminalColors('light', undefined)).toEqual({
      background: '#fcfcfc',
      foreground: '#211e1e',
      cursor: '#211e1e',
      selectionBackground: 'rgba(33, 30, 30, 0.2)',
    })
    expect(terminalColors('dark', { id: 'x', light: {} as never, dark: {} as never })).toEqual(terminalDefaultColors.dark)
    expect(terminalDefaultColors.dark.selectionBackground).toBe('rgba(212, 212, 212, 0.25)')
  })

  it.each([
    ['dark', '#d4d4d4', '#141721'],
    ['light', '#211e1e', '#f8f8f9'],
  ] as const)('take only the background from a built-in theme in %s mode', (mode, text, background) => {
    expect(terminalColors(mode, tokyonight)).toMatchObject({ foreground: text, cursor: text, background })
  })

  it('take text, cursor and selection from a theme that defines the strongest text colour', () => {
    const theme = structuredClone(tokyonight)
    theme.dark.overrides = { ...theme.dark.overrides, 'text-stronger': '#102030' }
    expect(terminalColors('dark', theme)).toEqual({
      background: '#141721',
      foreground: '#102030',
      cursor: '#102030',
      selectionBackground: 'rgba(16, 32, 48, 0.25)',
    })
  })

  it('resolve references to other variables before handing them to the emulator', () => {
    const theme = structuredClone(tokyonight)
    theme.dark.overrides = { ...theme.dark.overrides, 'background-stronger': 'var(--page-ground)', 'text-stronger': 'var(--ink, #abcdef)' }
    const read = (name: string) => (name === '--page-ground' ? '#010203' : '')
    expect(terminalColors('dark', theme, read)).toMatchObject({ background: '#010203', foreground: '#abcdef' })
  })
})

describe('terminal keys', () => {
  const key = (init: Partial<KeyboardEvent>) => ({
    key: '',
    code: '',
    ctrlKey: false,
    shiftKey: false,
    metaKey: false,
    altKey: false,
    ...init,
  })
  it.each([
    ['Ctrl+Shift+C', key({ key: 'C', ctrlKey: true, shiftKey: true }), 'copy'],
    ['Ctrl+Shift+Meta+C', key({ key: 'C', ctrlKey: true, shiftKey: true, metaKey: true }), 'emulator'],
    ['Meta+C', key({ key: 'c', metaKey: true }), 'copy'],
    ['Meta+Alt+C', key({ key: 'c', metaKey: true, altKey: true }), 'emulator'],
    ['Ctrl+C', key({ key: 'c', ctrlKey: true }), 'emulator'],
    ['Ctrl+`', key({ key: '`', code: 'Backquote', ctrlKey: true }), 'page'],
    ['Ctrl+Shift+` read as "~"', key({ key: '~', code: 'Backquote', ctrlKey: true, shiftKey: true }), 'page'],
    ['a backquote alone', key({ key: '`', code: 'Backquote' }), 'emulator'],
    ['Ctrl+, bound to a command', key({ key: ',', code: 'Comma', ctrlKey: true }), 'page'],
    ['Ctrl+Shift+C bound to a command as well', key({ key: 'C', ctrlKey: true, shiftKey: true }), 'copy'],
    ['Ctrl+D, bound to nothing', key({ key: 'd', ctrlKey: true }), 'emulator'],
  ])('%s goes to the %s', (_name, event, role) => {
    // The page's bindings here: Ctrl+, and Ctrl+Shift+C.
    const bound = (press: typeof event) => press.ctrlKey && !press.metaKey && !press.altKey && (press.key === ',' || press.key === 'C')
    expect(terminalKeyRole(event, bound)).toBe(role)
  })
})

describe('terminal socket address', () => {
  it.each([
    [
      'http://127.0.0.1:4096',
      'pty_1',
      '/home/me/my project',
      'ws://127.0.0.1:4096/pty/pty_1/connect?directory=%2Fhome%2Fme%2Fmy%20project',
    ],
    ['https://host.example/', 'pty_2', '/w', 'wss://host.example/pty/pty_2/connect?directory=%2Fw'],
  ])('%s', (server, id, directory, url) => {
    expect(terminalSocketUrl(server, id, directory)).toBe(url)
  })
})
