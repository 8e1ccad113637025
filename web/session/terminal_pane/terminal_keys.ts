// Keys the terminal pane keeps from the emulator: the copy keys, and the keys that belong to the
// page: Ctrl+backquote (it shows and hides the terminal panel) and every key bound to a command,
// which the page's key handler runs whatever has the focus. None of them may reach the shell.
import { ignoreFailure } from '../../shell/ignore_failure'

export type TerminalKey = 'copy' | 'page' | 'emulator'

type KeyFields = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'shiftKey' | 'metaKey' | 'altKey'>

/** `bound` tells whether the press is one of the page's command bindings. */
export function terminalKeyRole<E extends KeyFields>(event: E, bound: (event: E) => boolean = () => false): TerminalKey {
  const key = event.key.toLowerCase()
  if (key === 'c' && event.ctrlKey && event.shiftKey && !event.metaKey) return 'copy'
  if (key === 'c' && event.metaKey && !event.ctrlKey && !event.altKey) return 'copy'
  // With Shift held the key reads "~" on most layouts; the physical key still names it.
  if (event.ctrlKey && (key === '`' || event.code === 'Backquote')) return 'page'
  return bound(event) ? 'page' : 'emulator'
}

/**
 * Puts text on the clipboard from inside a key handler: through a hidden text area and the
 * document's copy command, else the asynchronous clipboard. Focus goes back where it was.
 */
export function copyToClipboard(text: string, doc: Document = document): void {
  if (!text) return
  const focused = doc.activeElement as HTMLElement | null
  const area = doc.createElement('textarea')
  area.value = text
  area.readOnly = true
  Object.assign(area.style, { position: 'fixed', top: '0', left: '0', opacity: '0', pointerEvents: 'none' })
  doc.body.appendChild(area)
  area.select()
  let copied = false
  try {
    copied = doc.execCommand('copy')
  } catch {
    copied = false
  }
  area.remove()
  focused?.focus?.()
  if (!copied) void doc.defaultView?.navigator.clipboard?.writeText(text).catch(ignoreFailure)
}
