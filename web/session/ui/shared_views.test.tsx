import { cleanup, render } from '@solidjs/testing-library'
import { createSignal } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { DiffChanges, TypingText } from '.'

afterEach(() => {
  cleanup()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('DiffChanges', { timeout: 20_000 }, () => {
  it('shows nothing for no change as numbers, five neutral bars as bars', () => {
    render(() => <DiffChanges changes={{ additions: 0, deletions: 0 }} />)
    expect(document.querySelector('[data-component="diff-changes"]')).toBeNull()
    cleanup()
    render(() => <DiffChanges variant="bars" changes={[]} />)
    expect(Array.from(document.querySelectorAll('rect'), (r) => [r.getAttribute('x'), r.getAttribute('fill')])).toEqual(
      [0, 4, 8, 12, 16].map((x) => [String(x), 'var(--icon-weak-base)']),
    )
  })

  it('sums a list', () => {
    render(() => <DiffChanges changes={[{ additions: 1 }, { additions: 2 }, { additions: 3 }]} />)
    expect(document.querySelector('[data-component="diff-changes"]')!.textContent).toBe('+6-0')
    cleanup()
    render(() => <DiffChanges variant="bars" changes={[{ additions: 1 }, { additions: 2 }, { additions: 3 }]} />)
    expect(Array.from(document.querySelectorAll('rect'), (r) => r.getAttribute('fill'))).toEqual([
      'var(--icon-diff-add-base)',
      'var(--icon-diff-add-base)',
      'var(--icon-weak-base)',
      'var(--icon-weak-base)',
      'var(--icon-weak-base)',
    ])
  })
})

describe('TypingText', { timeout: 20_000 }, () => {
  it('types after 200 ms, blinks when done, drops the cursor 2 s later, restarts on a new text and keeps the old on an empty one', () => {
    vi.useFakeTimers()
    vi.spyOn(Math, 'random').mockReturnValue(0.5)
    const [text, setText] = createSignal('abc')
    render(() => <TypingText as="h1" text={text()} data-slot="typed" />)
    const heading = () => document.querySelector('h1[data-slot="typed"]')!
    const cursor = () => heading().querySelector('span')
    expect(heading().textContent).toBe('│')
    vi.advanceTimersByTime(200)
    expect(heading().textContent).toBe('a│')
    expect(cursor()!.classList.contains('blinking-cursor')).toBe(false)
    vi.advanceTimersByTime(200)
    expect(heading().textContent).toBe('abc│')
    expect(cursor()!.classList.contains('blinking-cursor')).toBe(true)
    vi.advanceTimersByTime(2000)
    expect(cursor()).toBeNull()
    setText('')
    expect(heading().textContent).toBe('abc')
    setText('xy')
    expect(heading().textContent).toBe('│')
    vi.advanceTimersByTime(200)
    expect(heading().textContent).toBe('x│')
  })
})
