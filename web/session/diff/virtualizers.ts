// Large diffs draw only the lines near the view. The diff library's virtualizer follows one scroll
// container: each scroller that holds a large diff gets one, shared by its diffs and dropped with
// the last of them.
import { Virtualizer } from '@pierre/diffs'

/**
 * How far past the view lines are drawn, in pixels (five lines), and in steps of how many lines the
 * drawn window moves. Restyling a drawn line costs about half a millisecond in this engine, and the
 * arrival of the highlighting redraws every drawn line in one task: with the library's defaults
 * (1,000 px and 50 lines) that is 400 lines of a split diff and a task of 200 ms or more. A small
 * window keeps it near the lines in view; scrolling adds and drops only the few lines it uncovers.
 */
export const OVERSCROLL_PX = 120
export const LINES_PER_STEP = 5

/**
 * Views of more lines than this (a file, or both sides of a diff together) draw only the lines near
 * the view: drawing 10,000 lines at once, and again when their highlighting arrives, holds the page
 * for seconds, and 50,000 for minutes.
 */
export const VIRTUALIZE_LINES = 1000
/** The viewer's estimate for a line not yet measured: the line height the root sets. */
export const LINE_HEIGHT = 24

const shared = new Map<HTMLElement | Document, { virtualizer: Virtualizer; users: number }>()

/** The element whose scrolling moves `element`, or the document when the page itself scrolls. */
export function scrollRootOf(element: HTMLElement): HTMLElement | Document {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node)
    if (overflowY === 'auto' || overflowY === 'scroll' || overflowY === 'overlay') return node
  }
  return document
}

/** The virtualizer of `root`, and a function that gives it back when the diff goes. */
export function virtualizerFor(root: HTMLElement | Document): { virtualizer: Virtualizer; release: () => void } {
  let entry = shared.get(root)
  if (!entry) {
    const virtualizer = new Virtualizer({ overscrollSize: OVERSCROLL_PX })
    virtualizer.setup(root)
    entry = { virtualizer, users: 0 }
    shared.set(root, entry)
  }
  entry.users++
  const held = entry
  let released = false
  return {
    virtualizer: held.virtualizer,
    release() {
      if (released) return
      released = true
      if (--held.users > 0) return
      held.virtualizer.cleanUp()
      shared.delete(root)
    },
  }
}
