import { afterEach, describe, expect, it, vi } from 'vitest'
import { followColumnWheel } from './column_wheel'

afterEach(() => document.body.replaceChildren())

/** The column: the scroller, the dock with the composer, and the room beside the composer. */
function column() {
  const root = document.body.appendChild(document.createElement('div'))
  const scroller = root.appendChild(document.createElement('div'))
  const turn = scroller.appendChild(document.createElement('p'))
  const dock = root.appendChild(document.createElement('div'))
  const composer = dock.appendChild(document.createElement('div'))
  const toolbar = composer.appendChild(document.createElement('div'))
  const editor = composer.appendChild(document.createElement('div'))
  editor.style.overflowY = 'auto'
  Object.defineProperty(editor, 'scrollHeight', { value: 200 })
  Object.defineProperty(editor, 'clientHeight', { value: 50 })
  Object.defineProperty(scroller, 'clientHeight', { value: 500 })
  const scrolled: number[] = []
  scroller.scrollBy = ((options: ScrollToOptions) => scrolled.push(options.top ?? 0)) as typeof scroller.scrollBy
  const seen = vi.fn()
  scroller.addEventListener('wheel', (event) => seen(event.deltaY))
  const stop = followColumnWheel(root, () => scroller)
  return { root, turn, dock, toolbar, editor, scrolled, seen, stop }
}

describe('a wheel over the conversation column', () => {
  it.each([
    ['beside the composer, in pixels', 'dock', 0, -120, [-120]],
    ['beside the composer, in lines', 'dock', 1, 3, [120]],
    ['beside the composer, in pages', 'dock', 2, 1, [450]],
    ['over the scroller itself (the browser scrolls it)', 'turn', 0, -120, []],
    ['over a part of the composer that does not scroll', 'toolbar', 0, -120, [-120]],
    ["over the composer's editor, which scrolls its own text", 'editor', 0, -120, []],
  ] as const)('%s', (_, where, deltaMode, deltaY, expected) => {
    const view = column()
    view[where].dispatchEvent(new WheelEvent('wheel', { deltaY, deltaMode, bubbles: true }))
    expect(view.scrolled).toEqual(expected)
    // The scroller's own watchers see the turn once, whether it came to the scroller or beside it.
    expect(view.seen).toHaveBeenCalledTimes(where === 'editor' ? 0 : 1)
    view.stop()
    view.dock.dispatchEvent(new WheelEvent('wheel', { deltaY, deltaMode, bubbles: true }))
    expect(view.scrolled).toEqual(expected)
  })
})
