// A table tab's scroll position, kept in the session's Layout view under the tab's panel name so
// that leaving and reopening the tab returns to the same place.
import { createEffect, on, onCleanup, onMount, type Accessor } from 'solid-js'

export interface ScrollPosition {
  x: number
  y: number
}

export interface LayoutView {
  scroll(panel: string): ScrollPosition | undefined
  setScroll(panel: string, position: ScrollPosition): void
}

const RESTORE_TRIES = 10

/**
 * Call while the tab is being created. Positions are written at most once a frame; the saved one
 * is restored when the container appears and again after a load that changed the number of rows,
 * waiting (a few frames at most) until the content is tall enough to scroll there.
 */
export function useScrollMemory(panel: string, view: Accessor<LayoutView>, rowCount: Accessor<number | undefined>) {
  let container: HTMLElement | undefined
  let pending: ScrollPosition | undefined
  let writeFrame: number | undefined
  let restoreFrame: number | undefined

  const onScroll = () => {
    if (!container) return
    pending = { x: container.scrollLeft, y: container.scrollTop }
    if (writeFrame !== undefined) return
    writeFrame = requestAnimationFrame(() => {
      writeFrame = undefined
      if (pending) view().setScroll(panel, pending)
    })
  }

  const restore = (tries = RESTORE_TRIES) => {
    const saved = view().scroll(panel)
    if (!saved || !container) return
    if (container.scrollHeight <= container.clientHeight && tries > 0) {
      restoreFrame = requestAnimationFrame(() => restore(tries - 1))
      return
    }
    if (container.scrollTop !== saved.y) container.scrollTop = saved.y
    if (container.scrollLeft !== saved.x) container.scrollLeft = saved.x
  }

  onMount(() => restore())
  createEffect(
    on(
      rowCount,
      (rows, before) => {
        if (rows !== before) restoreFrame = requestAnimationFrame(() => restore())
      },
      { defer: true },
    ),
  )
  onCleanup(() => {
    if (writeFrame !== undefined) cancelAnimationFrame(writeFrame)
    if (restoreFrame !== undefined) cancelAnimationFrame(restoreFrame)
  })

  return {
    ref: (element: HTMLElement) => void (container = element),
    onScroll,
  }
}
