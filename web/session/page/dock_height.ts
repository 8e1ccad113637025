// The composer dock's measured height, which the conversation leaves free at its foot: a conversation
// that was at its bottom when the dock changed height is put back at its bottom on the next frame.
import { onCleanup } from 'solid-js'
import { readerAtBottom } from '../ui/scroll_bottom'

/**
 * Follows the dock's height into `setHeight` for as long as the caller lives. `conversation` is the
 * scroller shown now. A scroller the page no longer shows (the new-session view, a session opened
 * after it) is out of the document and measures nothing at all, which would read as "at its bottom";
 * and the frame after, the page may show the next session's scroller, opened at a turn the reader
 * asked for. So only a scroller in the document counts, and the one measured is the one scrolled.
 */
export function followDockHeight(
  dock: HTMLElement,
  conversation: () => HTMLElement | undefined,
  height: () => number,
  setHeight: (height: number) => void,
): void {
  if (typeof ResizeObserver === 'undefined') return
  const observer = new ResizeObserver((entries) => {
    // The dock's whole height, its padding included: that is what it covers of the conversation.
    const next = Math.ceil(entries[0]?.borderBoxSize?.[0]?.blockSize ?? dock.getBoundingClientRect().height)
    if (next === height()) return
    const view = conversation()
    const keepBottom = !!view?.isConnected && readerAtBottom(view)
    setHeight(next)
    if (keepBottom) requestAnimationFrame(() => view.scrollTo({ top: view.scrollHeight, behavior: 'auto' }))
  })
  observer.observe(dock)
  onCleanup(() => observer.disconnect())
}
