// A panel's scroll position kept in the Layout view of its session key: written at most once an
// animation frame while the user scrolls, and put back when the panel is shown again and after its
// content changes. Content that arrives late (a diff, a file, a page of rows) gets up to ten more
// frames to grow tall enough to scroll.
import { createEffect, createMemo, on, onCleanup, type Accessor } from 'solid-js'
import type { TabView } from '../external_views'

export const RESTORE_RETRIES = 10

/**
 * `content`, when given, names the panel's content (a count of its rows, say): after each change of
 * its value the position is put back on the next frame, once the new content is laid out.
 */
export function createScrollMemory(view: () => TabView, panel: () => string, content?: Accessor<unknown>) {
  let element: HTMLElement | undefined
  let saveFrame: number | undefined
  let restoreFrame: number | undefined
  let noted: { x: number; y: number } | undefined

  function cancelRestore() {
    if (restoreFrame !== undefined) cancelAnimationFrame(restoreFrame)
    restoreFrame = undefined
  }

  function restore(retries = RESTORE_RETRIES) {
    cancelRestore()
    const saved = view().scroll(panel())
    if (!element || !saved) return
    if (element.scrollHeight <= element.clientHeight && retries > 0) {
      restoreFrame = requestAnimationFrame(() => restore(retries - 1))
      return
    }
    if (element.scrollTop !== saved.y) element.scrollTop = saved.y
    if (element.scrollLeft !== saved.x) element.scrollLeft = saved.x
  }

  function restoreNextFrame() {
    cancelRestore()
    restoreFrame = requestAnimationFrame(() => restore())
  }

  // Only a change of the value counts (a memo passes on nothing else): a list fetched again with as
  // many rows leaves the reader's place alone, which may have moved since it was last written.
  if (content) {
    const value = createMemo(content)
    createEffect(on(value, restoreNextFrame, { defer: true }))
  }
  onCleanup(() => {
    if (saveFrame !== undefined) cancelAnimationFrame(saveFrame)
    cancelRestore()
  })

  return {
    /** Attach the scroller; its stored position is put back as soon as it can scroll there. */
    ref(target: HTMLElement) {
      element = target
      restore()
    },
    restore: () => restore(),
    restoreNextFrame,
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
