// Which turns of the conversation are drawn, and how the view keeps its place while they come and go.
// A long session would otherwise build and lay out every turn when it opens and hold all of them in
// memory. Only the turns within a view's height above and below what is shown are drawn; every other
// turn is an empty box as tall as it was last drawn (or an estimate, before it ever was), so the
// scroller keeps its length and each turn its place.
//
// When a turn above the view is drawn or changes height, the view moves by the same amount, so what
// the reader sees stays where it is. A view opened at its bottom stays there while the turns around it
// settle, until the reader scrolls, clicks or types.
import { onCleanup } from 'solid-js'
import { atBottom } from '../ui/scroll_bottom'

/** The height taken for a turn that has never been drawn. */
export const ESTIMATED_TURN_HEIGHT = 420
/** How far beyond the view turns are drawn: the view's own height above and below it. */
const DRAW_MARGIN = '100% 0px 100% 0px'
const RELEASING_INPUT = ['wheel', 'pointerdown', 'touchstart'] as const
/** How long a smooth jump to a turn takes. */
export const GLIDE_MS = 400

interface Box {
  id: string
  element: HTMLElement
  setNear: (near: boolean) => void
}

export interface TimelineWindow {
  /** False where the page has no observers to decide with (tests without a layout engine): every turn is drawn. */
  windowed: boolean
  /** The conversation's scroller: the view the window follows. */
  scrollerRef(element: HTMLElement): void
  /** Registers a turn's box for as long as the caller lives; `setNear` learns whether it is near the view. */
  track(id: string, element: HTMLElement, setNear: (near: boolean) => void): void
  /** Whether a box holds its drawn turn: only then can its height change, and only then is it measured. */
  measure(element: HTMLElement, drawn: boolean): void
  /** The height an undrawn turn's box keeps. */
  heightOf(id: string): number
  /** Forgets the heights of every turn not named: turns of another session, or taken away. */
  keepOnly(ids: ReadonlySet<string>): void
  /** Keeps the view at its bottom until the reader moves it. */
  holdBottom(): void
  /** Lets go of the bottom: the view was placed elsewhere (another session opened, a turn chosen). */
  release(): void
  /**
   * Scrolls smoothly until the turn's box is at the top of the view. The browser's own smooth scroll
   * aims at where the box was when it started, and stops when the view is moved under it: the turns
   * drawn on the way change their heights, and the view moves with those above it. This one aims
   * anew each frame. From far away it first jumps to a view's height before the turn, so that only
   * the turns near it are drawn on the way.
   */
  glideTo(element: HTMLElement): void
}

export function createTimelineWindow(): TimelineWindow {
  const windowed = typeof IntersectionObserver !== 'undefined' && typeof ResizeObserver !== 'undefined'
  const heights = new Map<string, number>()
  const boxes = new Map<Element, Box>()
  let scroller: HTMLElement | undefined
  let near: IntersectionObserver | undefined
  let holdingBottom = false
  /** How tall the content was when the hold last put the view at its bottom. */
  let heldHeight = 0
  let detachScroller: (() => void) | undefined
  let glideFrame: number | undefined

  // Layout is done when the observer reports: the reads below cost nothing more, and the one write
  // comes after all of them.
  const sizes = windowed
    ? new ResizeObserver((entries) => {
        if (!scroller) return
        const top = scroller.scrollTop
        let shift = 0
        for (const entry of entries) {
          const box = boxes.get(entry.target)
          if (!box) continue
          const height = entry.borderBoxSize?.[0]?.blockSize ?? box.element.offsetHeight
          const before = heights.get(box.id) ?? ESTIMATED_TURN_HEIGHT
          heights.set(box.id, height)
          // A turn that lay wholly above the view changed out of sight: the view moves with it. One
          // that reaches into the view grows at its foot (a streaming reply), where nothing moves.
          if (height !== before && box.element.offsetTop + before <= top) shift += height - before
        }
        if (holdingBottom) keepBottom(scroller)
        else if (shift !== 0) scroller.scrollTop = top + shift
      })
    : undefined

  function keepBottom(view: HTMLElement) {
    view.scrollTop = view.scrollHeight
    heldHeight = view.scrollHeight
  }

  function watchNear(element: HTMLElement) {
    near ??= new IntersectionObserver(
      (entries) => {
        for (const entry of entries) boxes.get(entry.target)?.setNear(entry.isIntersecting)
      },
      { root: scroller, rootMargin: DRAW_MARGIN },
    )
    near.observe(element)
  }

  // Any input of the reader ends a glide under way as well as the hold.
  const release = () => {
    holdingBottom = false
    if (glideFrame !== undefined) cancelAnimationFrame(glideFrame)
    glideFrame = undefined
  }

  function glideTo(element: HTMLElement) {
    release()
    const view = scroller
    if (!view) return
    const target = () => Math.max(0, Math.min(element.offsetTop, view.scrollHeight - view.clientHeight))
    const gap = target() - view.scrollTop
    if (Math.abs(gap) > view.clientHeight) view.scrollTop = target() - Math.sign(gap) * view.clientHeight
    const from = view.scrollTop
    const start = performance.now()
    const frame = (now: number) => {
      const progress = Math.min(1, (now - start) / GLIDE_MS)
      const eased = 1 - (1 - progress) ** 3
      view.scrollTop = from + (target() - from) * eased
      glideFrame = progress < 1 ? requestAnimationFrame(frame) : undefined
    }
    glideFrame = requestAnimationFrame(frame)
  }

  onCleanup(() => {
    release()
    near?.disconnect()
    sizes?.disconnect()
    detachScroller?.()
  })

  return {
    windowed,

    scrollerRef(element) {
      detachScroller?.()
      scroller = element
      if (!windowed) return
      // The observer measures against its root: a new scroller needs a new one.
      near?.disconnect()
      near = undefined
      for (const box of boxes.values()) watchNear(box.element)
      // A scroll that finds the held view off its bottom: where the content kept its height, the view
      // was taken up (a drag, say) and the hold lets go. Where the content changed, the engine moved
      // the view: the content shrank under it (a turn drawn smaller than its estimate) and pulled it
      // up, then grew again before the scroll was reported. The view goes back to the bottom.
      const onScroll = () => {
        if (!holdingBottom || atBottom(element)) return
        if (element.scrollHeight === heldHeight) release()
        else keepBottom(element)
      }
      element.addEventListener('scroll', onScroll, { passive: true })
      for (const type of RELEASING_INPUT) element.addEventListener(type, release, { passive: true })
      document.addEventListener('keydown', release, true)
      detachScroller = () => {
        element.removeEventListener('scroll', onScroll)
        for (const type of RELEASING_INPUT) element.removeEventListener(type, release)
        document.removeEventListener('keydown', release, true)
      }
    },

    track(id, element, setNear) {
      if (!windowed) return
      boxes.set(element, { id, element, setNear })
      if (scroller) watchNear(element)
      onCleanup(() => {
        boxes.delete(element)
        near?.unobserve(element)
        sizes!.unobserve(element)
      })
    },

    measure(element, drawn) {
      if (!sizes) return
      if (drawn) sizes.observe(element)
      else sizes.unobserve(element)
    },

    heightOf: (id) => heights.get(id) ?? ESTIMATED_TURN_HEIGHT,

    keepOnly(ids) {
      for (const id of heights.keys()) if (!ids.has(id)) heights.delete(id)
    },

    holdBottom() {
      holdingBottom = true
      heldHeight = scroller?.scrollHeight ?? 0
    },

    release,
    glideTo,
  }
}
