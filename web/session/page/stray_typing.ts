// Typing while nothing that takes text has the focus lands in the composer.

/** Whether the focused element keeps its own keystrokes. */
export function keepsKeystrokes(element: Element | null): boolean {
  if (!element) return false
  const tag = element.tagName
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true
  if ((element as HTMLElement).isContentEditable) return true
  return element.closest('[data-prevent-autofocus]') !== null
}

/** A key that types one character, pressed without Ctrl or Meta. */
export function typesCharacter(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey'>): boolean {
  if (event.ctrlKey || event.metaKey) return false
  if (event.key === 'Unidentified') return false
  return Array.from(event.key).length === 1
}
