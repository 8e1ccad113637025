// Keeps a scroll container at its bottom while work streams in, and lets go as soon as the user
// shows they want to read elsewhere: a wheel turn upwards, a drag or touch away from the bottom, or a
// click in the content. Following comes back at the bottom, and whenever work starts or stops.
import { createEffect, createMemo, createSignal, on, onCleanup, type Accessor } from 'solid-js'
import { atBottom, distanceFromBottom, readerAtBottom } from './scroll_bottom'

export const SETTLE_MS = 300
const SMOOTH_LIMIT = 96
/** How long a smooth scroll to the bottom is taken to run at most, should it never reach its end. */
const GLIDE_MS = 500

// One wheel listener serves every follower: on the window, passive, never removed. WebKitGTK spends
// a tenth of a second or more (longer on a long page) each time a wheel listener leaves the page, and
// the timeline makes and drops turns, each with a follower, as the reader scrolls. It listens in the
// capture phase: the page's root stops the wheel event from bubbling up to the window.
const wheelFollowers = new Set<{ element: HTMLElement; onWheel: (event: WheelEvent) => void }>()
let listeningToWheel = false

function followWheel(element: HTMLElement, onWheel: (event: WheelEvent) => void): () => void {
  if (!listeningToWheel) {
    listeningToWheel = true
    window.addEventListener(
      'wheel',
      (event) => {
        const target = event.target instanceof Node ? event.target : null
        for (const follower of wheelFollowers) if (target && follower.element.contains(target)) follower.onWheel(event)
      },
      { passive: true, capture: true },
    )
  }
  const entry = { element, onWheel }
  wheelFollowers.add(entry)
  return () => wheelFollowers.delete(entry)
}

export interface AutoScrollOptions {
  working: Accessor<boolean>
  onUserInteracted?: () => void
}

export function useAutoScroll(options: AutoScrollOptions) {
  const [userScrolled, setUserScrolled] = createSignal(false)
  let element: HTMLElement | undefined
  let settling = false
  let settleTimer: ReturnType<typeof setTimeout> | undefined
  let pointerDown = false
  let observer: ResizeObserver | undefined
  let observedSize = ''
  let detachElement: (() => void) | undefined
  let detachWindow: (() => void) | undefined
  // The smooth scroll to the bottom under way: where it goes, and until when it may still be running.
  let glide: { target: number; until: number } | undefined

  // Callers may pass a plain accessor that re-runs for every change of what it reads (a session's
  // status going from busy to retry and back): only a change of its value is a change of `working`.
  const working = createMemo(options.working)
  const active = () => working() || settling
  const gliding = () => glide !== undefined && performance.now() < glide.until

  function scroll(force: boolean) {
    if (!force && (!active() || userScrolled())) return
    if (!element) return
    if (force && userScrolled()) setUserScrolled(false)
    if (atBottom(element)) return
    const smooth = !force && distanceFromBottom(element) <= SMOOTH_LIMIT
    // A streaming reply grows a little every frame. A new smooth scroll for each growth would draw a
    // whole glide each time: the one under way goes on, and the next starts where it ends.
    if (smooth && gliding()) return
    glide = smooth ? { target: element.scrollHeight - element.clientHeight, until: performance.now() + GLIDE_MS } : undefined
    element.scrollTo({ top: element.scrollHeight, behavior: smooth ? 'smooth' : 'auto' })
  }

  /** The glide's end: growth that came while it ran is followed from there. */
  const onOwnScroll = () => {
    if (!glide || !element) return
    if (element.scrollTop < glide.target - 1 && gliding()) return
    glide = undefined
    scroll(false)
  }

  function markInteraction() {
    if (!active() || userScrolled()) return
    setUserScrolled(true)
    options.onUserInteracted?.()
  }

  const onWheel = (event: WheelEvent) => {
    if (event.deltaY < 0) markInteraction()
  }
  const press = (release: 'pointerup' | 'touchend') => () => {
    pointerDown = true
    detachWindow?.()
    const up = () => {
      pointerDown = false
      detachWindow?.()
    }
    window.addEventListener(release, up, { once: true })
    detachWindow = () => {
      window.removeEventListener(release, up)
      detachWindow = undefined
    }
  }
  const onPointerDown = press('pointerup')
  const onTouchStart = press('touchend')

  function scrollRef(next: HTMLElement | undefined | null) {
    detachElement?.()
    detachElement = undefined
    element = next ?? undefined
    pointerDown = false
    if (!element) return
    const el = element
    // The browser's own scroll anchoring would fight the follower.
    el.style.overflowAnchor = 'none'
    const unfollowWheel = followWheel(el, onWheel)
    el.addEventListener('pointerdown', onPointerDown)
    el.addEventListener('touchstart', onTouchStart, { passive: true })
    el.addEventListener('scroll', onOwnScroll, { passive: true })
    detachElement = () => {
      unfollowWheel()
      el.removeEventListener('pointerdown', onPointerDown)
      el.removeEventListener('touchstart', onTouchStart)
      el.removeEventListener('scroll', onOwnScroll)
      glide = undefined
    }
  }

  function contentRef(content: HTMLElement | undefined | null) {
    observer?.disconnect()
    observer = undefined
    observedSize = ''
    if (!content || typeof ResizeObserver === 'undefined') return
    observer = new ResizeObserver((entries) => {
      const rect = entries[entries.length - 1]?.contentRect
      if (!rect) return
      const size = `${Math.round(rect.width)}x${Math.round(rect.height)}`
      if (size === observedSize) return
      observedSize = size
      // The observer reports once a frame, after layout and before painting: the growth of a frame
      // is followed once, and a jump shows the newest line in the very frame it arrives.
      if (active() && !userScrolled()) scroll(false)
    })
    observer.observe(content)
  }

  function handleScroll() {
    if (!active() || !element) return
    // Keyboard and programmatic scrolling never stop following; only a held pointer or touch does.
    if (readerAtBottom(element)) setUserScrolled(false)
    else if (pointerDown) markInteraction()
  }

  createEffect(
    on(working, (busy) => {
      if (settleTimer !== undefined) clearTimeout(settleTimer)
      settleTimer = undefined
      settling = false
      setUserScrolled(false)
      if (busy) {
        scroll(true)
        return
      }
      // The last growth after the work ends is still followed.
      settling = true
      settleTimer = setTimeout(() => {
        settling = false
        settleTimer = undefined
      }, SETTLE_MS)
    }),
  )

  onCleanup(() => {
    if (settleTimer !== undefined) clearTimeout(settleTimer)
    detachElement?.()
    detachWindow?.()
    observer?.disconnect()
  })

  return {
    scrollRef,
    contentRef,
    handleScroll,
    handleInteraction: markInteraction,
    scrollToBottom: () => scroll(false),
    forceScrollToBottom: () => scroll(true),
    /** The view was placed where the reader asked (a link to a turn): it stays there, as if scrolled by them. */
    stopFollowing: () => setUserScrolled(true),
    userScrolled,
  }
}
