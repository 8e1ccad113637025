import { createRoot } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { createTimelineWindow, GLIDE_MS } from './timeline_window'

afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
  document.body.replaceChildren()
})

/** A view 500 px tall over 20 000 px of turns, and a turn whose place the test moves as turns are drawn. */
function view(scrollTop: number, turnTop: number) {
  const scroller = document.body.appendChild(document.createElement('div'))
  const turn = scroller.appendChild(document.createElement('div'))
  Object.defineProperty(scroller, 'scrollHeight', { value: 20_000 })
  Object.defineProperty(scroller, 'clientHeight', { value: 500 })
  const place = { top: turnTop }
  Object.defineProperty(turn, 'offsetTop', { get: () => place.top })
  scroller.scrollTop = scrollTop
  const timeline = createRoot(() => createTimelineWindow())
  timeline.scrollerRef(scroller)
  return { scroller, turn, place, timeline }
}

describe('a glide to a turn', () => {
  it('jumps to a view before a far turn, then moves there over several frames, following the turn as it moves', () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'performance'] })
    const { scroller, turn, place, timeline } = view(15_000, 2_000)
    timeline.glideTo(turn)
    expect(scroller.scrollTop).toBe(2_500)
    const tops: number[] = []
    for (let frame = 0; frame * 16 <= GLIDE_MS + 32; frame++) {
      // Turns drawn above it on the way push the turn down.
      if (frame === 5) place.top = 2_300
      vi.advanceTimersByTime(16)
      tops.push(scroller.scrollTop)
    }
    expect(tops.filter((top) => top > 2_300 && top < 2_500).length).toBeGreaterThan(5)
    expect(tops.at(-1)).toBe(2_300)
  })

  it('stops where the reader takes over', () => {
    // The window watches the reader's input only where it can window the turns at all.
    for (const name of ['IntersectionObserver', 'ResizeObserver'])
      vi.stubGlobal(
        name,
        class {
          observe() {}
          unobserve() {}
          disconnect() {}
        },
      )
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'performance'] })
    const { scroller, turn, timeline } = view(0, 800)
    timeline.glideTo(turn)
    vi.advanceTimersByTime(48)
    const taken = scroller.scrollTop
    expect(taken).toBeGreaterThan(0)
    scroller.dispatchEvent(new WheelEvent('wheel', { deltaY: 40 }))
    vi.advanceTimersByTime(GLIDE_MS)
    expect(scroller.scrollTop).toBe(taken)
  })
})
