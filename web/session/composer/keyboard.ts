// What a key pressed in the composer's editor does. The rules apply in order and the first that
// holds decides; moving the caret off an empty line before Backspace happens before them.

export type KeyAction =
  | { kind: 'shell-on' }
  | { kind: 'shell-off' }
  | { kind: 'ime' }
  | { kind: 'popover-key' }
  | { kind: 'close-popover'; suppress: boolean }
  | { kind: 'abort'; suppress: boolean }
  | { kind: 'history'; direction: 'up' | 'down' }
  | { kind: 'newline' }
  | { kind: 'send' }
  | { kind: 'none' }

export interface KeyInput {
  key: string
  code: string
  shiftKey: boolean
  ctrlKey: boolean
  altKey: boolean
  metaKey: boolean
  isComposing: boolean
  keyCode: number
}

export interface ComposerKeyState {
  mode: 'normal' | 'shell'
  caret: number
  textLength: number
  collapsed: boolean
  composing: boolean
  popoverOpen: boolean
  working: boolean
}

export function composerKeyAction(event: KeyInput, state: ComposerKeyState): KeyAction {
  const { key } = event
  if (key === '!' && state.mode === 'normal' && state.caret === 0) return { kind: 'shell-on' }
  if (key === 'Escape' && state.mode === 'shell') return { kind: 'shell-off' }
  if (key === 'Backspace' && state.mode === 'shell' && state.collapsed && state.caret === 0 && state.textLength === 0)
    return { kind: 'shell-off' }
  // 229 is what WebKit reports for a key the input method takes.
  if (key === 'Enter' && (event.isComposing || state.composing || event.keyCode === 229)) return { kind: 'ime' }
  if (state.popoverOpen && (key === 'ArrowUp' || key === 'ArrowDown' || key === 'Enter')) return { kind: 'popover-key' }
  if (event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey && event.code === 'KeyG') {
    if (state.popoverOpen) return { kind: 'close-popover', suppress: true }
    if (state.working) return { kind: 'abort', suppress: true }
    return { kind: 'none' }
  }
  if ((key === 'ArrowUp' || key === 'ArrowDown') && !event.altKey && !event.ctrlKey && !event.metaKey) {
    return { kind: 'history', direction: key === 'ArrowUp' ? 'up' : 'down' }
  }
  if (key === 'Enter' && event.shiftKey) return { kind: 'newline' }
  if (key === 'Enter') return { kind: 'send' }
  if (key === 'Escape') {
    if (state.popoverOpen) return { kind: 'close-popover', suppress: false }
    if (state.working) return { kind: 'abort', suppress: false }
  }
  return { kind: 'none' }
}
