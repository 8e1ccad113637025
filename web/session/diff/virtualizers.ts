// Large diffs draw only the lines near the view. The diff library's virtualizer follows one scroll
// container: each scroller that holds a large diff gets one, shared by its diffs and dropped with
// the last of them.
import { Virtualizer } from '@pierre/diffs'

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
    const virtualizer = new Virtualizer()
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
