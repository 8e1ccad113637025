import { createRoot, createSignal } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { stubLayoutObservers } from '../test_fixtures'
import { followDockHeight } from './dock_height'

afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
  document.body.replaceChildren()
})

/** A scroller of 3 000 px in a view of 500, at `top`; out of the document, it measures nothing, as in a browser. */
function scroller(top: number, inDocument = true) {
  const element = document.createElement('div')
  if (inDocument) document.body.append(element)
  Object.defineProperty(element, 'scrollHeight', { value: inDocument ? 3_000 : 0 })
  Object.defineProperty(element, 'clientHeight', { value: inDocument ? 500 : 0 })
  element.scrollTop = inDocument ? top : 0
  element.scrollTo = vi.fn() as typeof element.scrollTo
  return element
}

describe('the dock growing under the conversation', () => {
  it.each([
    ['at its bottom: it is put back at its bottom', () => ({ measured: scroller(2_500), shown: undefined }), true],
    ['scrolled up: it stays where the reader is', () => ({ measured: scroller(1_000), shown: undefined }), false],
    [
      // The new-session view keeps the last session's scroller, out of the document; the next session
      // opened at a turn has its own by the frame after.
      'no longer shown, another session opened before the next frame: neither is scrolled',
      () => ({ measured: scroller(0, false), shown: scroller(0) }),
      false,
    ],
  ])('%s', (_, views, scrolled) => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame'] })
    const report = stubLayoutObservers()
    const { measured, shown } = views()
    let conversation = measured
    const [height, setHeight] = createSignal(120)
    createRoot(() => followDockHeight(document.createElement('div'), () => conversation, height, setHeight))

    report([{ borderBoxSize: [{ blockSize: 180.4 }] }])
    if (shown) conversation = shown
    vi.advanceTimersByTime(16)

    expect(height()).toBe(181)
    const calls = [measured, ...(shown ? [shown] : [])].map((element) => vi.mocked(element.scrollTo).mock.calls)
    expect(calls.flat()).toEqual(scrolled ? [[{ top: 3_000, behavior: 'auto' }]] : [])
  })
})
