// A panel's scroll position kept in the Layout view of its session key: written at most once an
// animation frame while the user scrolls, and put back when the panel is shown again. Content that
// arrives late (a diff, a file) gets up to ten more frames to grow tall enough to scroll.
import { onCleanup } from 'solid-js'
import type { TabView } from '../external_views'

export const RESTORE_RETRIES = 10

export function createScrollMemory(view: () => TabView, panel: () => string) {
  let element: HTMLElement | undefined
  let saveFrame: number | undefined
  let restoreFrame: number | undefined
  let noted: { x: number; y: number } | undefined

  function restore(retries = RESTORE_RETRIES) {
    if (restoreFrame !== undefined) cancelAnimationFrame(restoreFrame)
    restoreFrame = undefined
    const saved = view().scroll(panel())
    if (!element || !saved) return
    if (element.scrollHeight <= element.clientHeight && retries > 0) {
      restoreFrame = requestAnimationFrame(() => restore(retries - 1))
      return
    }
    if (element.scrollTop !== saved.y) element.scrollTop = saved.y
    if (element.scrollLeft !== saved.x) element.scrollLeft = saved.x
  }

  onCleanup(() => {
    if (saveFrame !== undefined) cancelAnimationFrame(saveFrame)
    if (restoreFrame !== undefined) cancelAnimationFrame(restoreFrame)
  })

  return {
    /** Attach the scroller; its stored position is put back at once. */
    ref(target: HTMLElement) {
      element = target
      restore()
    },
    restore: () => restore(),
    restoreNextFrame: () => requestAnimationFrame(() => restore()),
    onScroll() {
      if (!element) return
      noted = { x: element.scrollLeft, y: element.scrollTop }
      if (saveFrame !== undefined) return
      saveFrame = requestAnimationFrame(() => {
        saveFrame = undefined
        if (noted) view().setScroll(panel(), noted)
      })
    },
  }
}
