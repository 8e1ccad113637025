import { describe, expect, it } from 'vitest'
import { composerKeyAction, type ComposerKeyState, type KeyInput } from './keyboard'

const key = (k: string, extra: Partial<KeyInput> = {}): KeyInput => ({
  key: k,
  code: k.length === 1 ? `Key${k.toUpperCase()}` : k,
  shiftKey: false,
  ctrlKey: false,
  altKey: false,
  metaKey: false,
  isComposing: false,
  keyCode: 0,
  ...extra,
})
const state = (extra: Partial<ComposerKeyState> = {}): ComposerKeyState => ({
  mode: 'normal',
  caret: 3,
  textLength: 3,
  collapsed: true,
  composing: false,
  popoverOpen: false,
  working: false,
  ...extra,
})

describe('composerKeyAction', () => {
  it.each<[string, KeyInput, Partial<ComposerKeyState>, ReturnType<typeof composerKeyAction>]>([
    ['"!" at caret 0 enters shell mode', key('!'), { caret: 0 }, { kind: 'shell-on' }],
    ['"!" elsewhere is typed', key('!'), { caret: 2 }, { kind: 'none' }],
    ['"!" in shell mode is typed', key('!'), { caret: 0, mode: 'shell' }, { kind: 'none' }],
    ['Escape leaves shell mode before closing anything', key('Escape'), { mode: 'shell', popoverOpen: true }, { kind: 'shell-off' }],
    [
      'Backspace on an empty shell draft leaves shell mode',
      key('Backspace'),
      { mode: 'shell', caret: 0, textLength: 0 },
      { kind: 'shell-off' },
    ],
    ['Backspace on a shell draft with text deletes', key('Backspace'), { mode: 'shell', caret: 0, textLength: 2 }, { kind: 'none' }],
    ['Enter while composing is left to the input method', key('Enter'), { composing: true }, { kind: 'ime' }],
    ['Enter with isComposing', key('Enter', { isComposing: true }), {}, { kind: 'ime' }],
    ['Enter with key code 229', key('Enter', { keyCode: 229 }), { popoverOpen: true }, { kind: 'ime' }],
    ['Enter goes to an open popover', key('Enter'), { popoverOpen: true }, { kind: 'popover-key' }],
    ['ArrowDown goes to an open popover', key('ArrowDown'), { popoverOpen: true }, { kind: 'popover-key' }],
    [
      'Ctrl+G closes a popover',
      key('g', { ctrlKey: true }),
      { popoverOpen: true, working: true },
      { kind: 'close-popover', suppress: true },
    ],
    ['Ctrl+G aborts a working session', key('g', { ctrlKey: true }), { working: true }, { kind: 'abort', suppress: true }],
    [
      'Ctrl+G by its physical key on another layout',
      key('п', { ctrlKey: true, code: 'KeyG' }),
      { working: true },
      { kind: 'abort', suppress: true },
    ],
    ['Ctrl+Shift+G is not Ctrl+G', key('G', { ctrlKey: true, shiftKey: true, code: 'KeyG' }), { working: true }, { kind: 'none' }],
    ['ArrowUp steps history', key('ArrowUp'), {}, { kind: 'history', direction: 'up' }],
    ['Alt+ArrowDown does not', key('ArrowDown', { altKey: true }), {}, { kind: 'none' }],
    ['Shift+Enter breaks the line', key('Enter', { shiftKey: true }), {}, { kind: 'newline' }],
    ['Enter sends', key('Enter'), {}, { kind: 'send' }],
    ['Ctrl+Enter sends too', key('Enter', { ctrlKey: true }), {}, { kind: 'send' }],
    ['Escape closes a popover', key('Escape'), { popoverOpen: true }, { kind: 'close-popover', suppress: false }],
    ['Escape aborts a working session', key('Escape'), { working: true }, { kind: 'abort', suppress: false }],
    ['Escape on an idle session does nothing', key('Escape'), {}, { kind: 'none' }],
  ])('%s', (_name, input, extra, action) => {
    expect(composerKeyAction(input, state(extra))).toEqual(action)
  })
})
