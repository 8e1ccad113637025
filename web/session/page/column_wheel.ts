// A wheel turned anywhere over the conversation column scrolls the conversation. The scroller ends
// where the composer begins (the dock's fade aside), so a wheel beside the composer, or over the
// rail's overlay, meets the column and not the scroller, and would scroll nothing.

/** Pixels per line and the share of a page, for wheels that count in lines or pages. */
const LINE_PX = 40
const PAGE_SHARE = 0.9

export function wheelPixels(event: WheelEvent, view: HTMLElement): number {
  if (event.deltaMode === WheelEvent.DOM_DELTA_LINE) return event.deltaY * LINE_PX
  if (event.deltaMode === WheelEvent.DOM_DELTA_PAGE) return event.deltaY * view.clientHeight * PAGE_SHARE
  return event.deltaY
}

/** Whether something between the target and the column scrolls by itself (the composer's editor, a list). */
function scrollsItself(target: Element, column: HTMLElement): boolean {
  for (let element: Element | null = target; element && element !== column; element = element.parentElement) {
    const overflow = getComputedStyle(element).overflowY
    if ((overflow === 'auto' || overflow === 'scroll') && element.scrollHeight > element.clientHeight) return true
  }
  return false
}

/**
 * Listens on the column until the returned function is called. `scroller` is the conversation's
 * scroller, when one is shown; a wheel inside it, or over anything that scrolls by itself, is left
 * to the browser.
 */
export function followColumnWheel(column: HTMLElement, scroller: () => HTMLElement | undefined): () => void {
  const onWheel = (event: WheelEvent) => {
    const view = scroller()
    const target = event.target instanceof Element ? event.target : null
    if (!view?.isConnected || !target || event.deltaY === 0) return
    if (view.contains(target) || scrollsItself(target, column)) return
    // Whoever watches the conversation's wheel (its follower, the window's hold on the bottom) learns
    // of this turn too; an event made by the page scrolls nothing by itself, so the scroll is ours.
    view.dispatchEvent(new WheelEvent('wheel', { deltaX: event.deltaX, deltaY: event.deltaY, deltaMode: event.deltaMode, bubbles: true }))
    view.scrollBy({ top: wheelPixels(event, view) })
  }
  column.addEventListener('wheel', onWheel, { passive: true })
  return () => column.removeEventListener('wheel', onWheel)
}
