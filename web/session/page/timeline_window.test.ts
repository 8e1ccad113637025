import { createRoot } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { stubLayoutObservers } from '../test_fixtures'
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

describe('a view held at its bottom', () => {
  /**
   * A view 500 px tall at the bottom of 3 000 px, the last turn (in view) growing at its foot; the
   * observers are the test's, which reports the turn's new height as the browser would after layout.
   */
  function heldView() {
    const report = stubLayoutObservers()
    const scroller = document.body.appendChild(document.createElement('div'))
    const turn = scroller.appendChild(document.createElement('div'))
    const content = { height: 3_000 }
    Object.defineProperty(scroller, 'scrollHeight', { get: () => content.height })
    Object.defineProperty(scroller, 'clientHeight', { value: 500 })
    // As a browser does, the view cannot be put below its bottom.
    let top = 0
    Object.defineProperty(scroller, 'scrollTop', {
      get: () => top,
      set: (value: number) => (top = Math.max(0, Math.min(value, content.height - 500))),
    })
    Object.defineProperty(turn, 'offsetTop', { value: 2_600 })
    scroller.scrollTop = 2_500
    const timeline = createRoot(() => {
      const made = createTimelineWindow()
      made.scrollerRef(scroller)
      made.track('last', turn, () => {})
      made.measure(turn, true)
      return made
    })
    timeline.holdBottom()
    const grow = (by: number) => {
      content.height += by
      report([{ target: turn, borderBoxSize: [{ blockSize: 400 + by }] }])
    }
    return { scroller, grow, content }
  }

  it.each([
    [
      'follows content that grew before the scroll the hold made was reported',
      (_: HTMLElement, content: { height: number }): void => {
        content.height += 900
      },
      'bottom',
    ],
    [
      // The content shrank under the held view (a turn drawn smaller than its estimate), the engine
      // pulled the view up with it, and the content grew again before the scroll was reported.
      'comes back to the bottom from where the engine pulled it up',
      (s: HTMLElement, content: { height: number }): void => {
        content.height += 900
        s.scrollTop = 1_800
      },
      'bottom',
    ],
    [
      'lets go when the view is taken up while the content keeps its height, by a drag of the scrollbar say',
      (s: HTMLElement): void => {
        s.scrollTop = 1_800
      },
      1_800,
    ],
    [
      'lets go when the reader presses on the view, to drag it up say',
      (s: HTMLElement, content: { height: number }): void => {
        content.height += 900
        s.dispatchEvent(new Event('pointerdown'))
        s.scrollTop = 1_800
      },
      1_800,
    ],
    [
      'lets go at a turn of the wheel',
      (s: HTMLElement, content: { height: number }): void => {
        content.height += 900
        s.dispatchEvent(new WheelEvent('wheel', { deltaY: -40 }))
      },
      2_500,
    ],
  ] as const)('%s', (_, meanwhile, expected) => {
    const { scroller, grow, content } = heldView()
    grow(0)
    meanwhile(scroller, content)
    scroller.dispatchEvent(new Event('scroll'))
    grow(0)
    expect(scroller.scrollTop).toBe(expected === 'bottom' ? content.height - 500 : expected)
  })
})
