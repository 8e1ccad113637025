import { describe, expect, it } from 'vitest'
import { atBottom, readerAtBottom } from './scroll_bottom'

/** A view of 500 px over 3 000 px of content, scrolled to `top`. */
function view(top: number) {
  const element = document.createElement('div')
  Object.defineProperty(element, 'scrollHeight', { value: 3_000 })
  Object.defineProperty(element, 'clientHeight', { value: 500 })
  Object.defineProperty(element, 'scrollTop', { value: top })
  return element
}

describe('a view against its bottom', () => {
  it.each([
    ['at its end', 2_500, true, true],
    ['at its end, the position a fraction short as the engine rounds it', 2_498.5, true, true],
    ['a few pixels short, where a reader scrolling down stops', 2_494, false, true],
    ['a line short', 2_480, false, false],
  ])('%s', (_, top, viewThere, readerThere) => {
    expect([atBottom(view(top)), readerAtBottom(view(top))]).toEqual([viewThere, readerThere])
  })
})
