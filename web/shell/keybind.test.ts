import { describe, expect, it } from 'vitest'
import { effectiveOptions, keyAction, paletteKeybind, type CommandOption } from './command_options'
import { formatKeybind, isApplePlatform, matchKeybind, parseKeybind } from './keybind'

const combo = (key: string, mods: Partial<Record<'ctrl' | 'meta' | 'shift' | 'alt', boolean>> = {}) => ({
  key,
  ctrl: false,
  meta: false,
  shift: false,
  alt: false,
  ...mods,
})
const press = (key: string, mods: Partial<KeyboardEvent> = {}) => ({ key, ...mods }) as KeyboardEvent

describe('parseKeybind', () => {
  it.each([
    ['mod+shift+p', false, [combo('p', { ctrl: true, shift: true })]],
    ['Ctrl+Shift+P', false, [combo('p', { ctrl: true, shift: true })]],
    ['mod+shift+p', true, [combo('p', { meta: true, shift: true })]],
    ['control+option+cmd+x', false, [combo('x', { ctrl: true, alt: true, meta: true })]],
    // blanks around "+" stay part of the words: no modifier, a key that never matches
    ['ctrl + shift + p', false, [combo(' p')]],
    [' ctrl+j , ctrl+k ', false, [combo('j', { ctrl: true }), combo('k', { ctrl: true })]],
    ['shift', false, [combo('', { shift: true })]],
    ['a+b', false, [combo('b')]],
    ['none', false, []],
    ['', false, []],
    [undefined, false, []],
  ])('%j (apple %s)', (text, apple, expected) => {
    expect(parseKeybind(text, apple)).toEqual(expected)
  })
})

describe('matchKeybind', () => {
  it.each([
    ['mod+comma', false, press(',', { ctrlKey: true }), true],
    ['mod+comma', true, press(',', { metaKey: true }), true],
    ['mod+comma', true, press(',', { ctrlKey: true }), false],
    ['ctrl+space', false, press(' ', { ctrlKey: true }), true],
    ['ctrl+plus', false, press('+', { ctrlKey: true }), true],
    ['ctrl+j, ctrl+k', false, press('k', { ctrlKey: true }), true],
    ['ctrl+shift+p', false, press('P', { ctrlKey: true, shiftKey: true }), true],
    ['ctrl+shift+p', false, press('P', { ctrlKey: true, shiftKey: true, altKey: true }), false],
    ['ctrl + shift + p', false, press('p', { ctrlKey: true, shiftKey: true }), false],
    ['mod+arrowup', false, press('ArrowUp', { ctrlKey: true }), true],
    ['ctrl+`', false, press('`', { ctrlKey: true }), true],
    // Shift turns a punctuation key into another character; the binding names the key.
    ['ctrl+shift+`', false, press('~', { ctrlKey: true, shiftKey: true, code: 'Backquote' }), true],
    ['shift+mod+.', false, press('>', { ctrlKey: true, shiftKey: true, code: 'Period' }), true],
    ['ctrl+`', false, press('~', { ctrlKey: true, shiftKey: true, code: 'Backquote' }), false],
    ['mod+.', false, press('>', { ctrlKey: true, code: 'Period' }), false],
  ])('%j (apple %s) against %o is %s', (text, apple, event, expected) => {
    expect(matchKeybind(parseKeybind(text, apple), event)).toBe(expected)
  })
})

describe('formatKeybind', () => {
  it.each([
    ['mod+shift+p', false, 'Ctrl+Shift+P'],
    ['mod+shift+p', true, '⇧⌘P'],
    ['shift+mod+alt+ctrl+k', false, 'Ctrl+Alt+Shift+K'],
    ['ctrl+alt+shift+meta+k', true, '⌃⌥⇧⌘K'],
    ['mod+arrowup', false, 'Ctrl+Arrowup'],
    ['mod+comma', false, 'Ctrl+Comma'],
    ['ctrl+j, ctrl+k', false, 'Ctrl+J'],
    ['none', false, ''],
    ['', true, ''],
    [undefined, false, ''],
  ])('%j (apple %s) reads %j', (text, apple, expected) => {
    expect(formatKeybind(text, apple)).toBe(expected)
  })

  it('knows the Apple platforms', () => {
    expect(['MacIntel', 'iPhone', 'iPad', 'iPod touch', 'Linux x86_64', 'Win32'].map((p) => isApplePlatform(p))).toEqual([
      true,
      true,
      true,
      true,
      false,
      false,
    ])
  })
})

describe('command options', () => {
  const older: CommandOption[] = [
    { id: 'a', title: 'old a', keybind: 'ctrl+a' },
    { id: 'b', title: 'b', keybind: 'ctrl+b' },
  ]
  const newer: CommandOption[] = [{ id: 'a', title: 'new a', keybind: 'ctrl+n' }]

  it('lets a newer registration shadow an older one with the same id, and applies user bindings', () => {
    expect(effectiveOptions([newer, older], {}).map((o) => [o.id, o.title, o.keybind])).toEqual([
      ['a', 'new a', 'ctrl+n'],
      ['b', 'b', 'ctrl+b'],
    ])
    // after the newer component is gone, the older one is back
    expect(effectiveOptions([older], {})[0].title).toBe('old a')
    const user = effectiveOptions([older], { a: 'none', b: 'alt+b' })
    expect(user[0].keybind).toBeUndefined()
    expect(user[1].keybind).toBe('alt+b')
  })

  it('gives the palette its default or the user binding, and "none" disables it', () => {
    expect(paletteKeybind({})).toBe('mod+shift+p')
    expect(paletteKeybind({ 'command.palette': 'ctrl+k' })).toBe('ctrl+k')
    expect(paletteKeybind({ 'command.palette': 'none' })).toBeUndefined()
  })

  it.each([
    ['the palette', press('P', { ctrlKey: true, shiftKey: true }), false, 'palette'],
    ['a command', press('b', { ctrlKey: true }), false, 'command b'],
    ['the first matching of two', press('x', { ctrlKey: true }), false, 'command x1'],
    ['a disabled command', press('d', { ctrlKey: true }), false, 'none'],
    ['an extra modifier', press('P', { ctrlKey: true, shiftKey: true, altKey: true }), false, 'none'],
    ['anything while suspended', press('b', { ctrlKey: true }), true, 'none'],
    ['the palette while suspended', press('P', { ctrlKey: true, shiftKey: true }), true, 'none'],
  ])('a key press reaches %s', (_, event, suspended, expected) => {
    const options: CommandOption[] = [
      { id: 'd', title: 'd', keybind: 'ctrl+d', disabled: true },
      { id: 'b', title: 'b', keybind: 'ctrl+b' },
      { id: 'x1', title: 'x1', keybind: 'ctrl+x' },
      { id: 'x2', title: 'x2', keybind: 'ctrl+x' },
      { id: 'n', title: 'no binding' },
    ]
    const action = keyAction(event, { options, palette: 'mod+shift+p', suspended, apple: false })
    expect(action.kind === 'command' ? `command ${action.option.id}` : action.kind).toBe(expected)
  })
})
