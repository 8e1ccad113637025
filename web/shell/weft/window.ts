import { pluginInvoke } from './invoke'

export type Theme = 'light' | 'dark'

// Commands act on the calling page's own window unless a label is given.
const call = <T>(command: string, label?: string, extra: Record<string, unknown> = {}): Promise<T> =>
  pluginInvoke<T>('window', command, { label: label ?? 'main', ...extra })

export const isFocused = (label?: string): Promise<boolean> => call('is_focused', label)
export const show = (label?: string): Promise<void> => call('show', label)
export const unminimize = (label?: string): Promise<void> => call('unminimize', label)
export const setFocus = (label?: string): Promise<void> => call('set_focus', label)
export const theme = (label?: string): Promise<Theme | null> => call('theme', label)
// Not granted to the page in this app: it rejects with the access refusal, which callers ignore.
export const setTheme = (value: Theme | null, label?: string): Promise<void> => call('set_theme', label, { value })
export const startDragging = (label?: string): Promise<void> => call('start_dragging', label)
