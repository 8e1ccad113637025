import { createRoot, createSignal } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { useAutoScroll } from './use_auto_scroll'

afterEach(() => vi.useRealTimers())

/** A scroll container whose sizes the test sets; scrollTo records what was asked. */
function scroller(scrollHeight: number, clientHeight: number, scrollTop: number) {
  const element = document.createElement('div')
  const sizes = { scrollHeight, clientHeight }
  Object.defineProperty(element, 'scrollHeight', { get: () => sizes.scrollHeight })
  Object.defineProperty(element, 'clientHeight', { get: () => sizes.clientHeight })
  element.scrollTop = scrollTop
  const calls: ScrollToOptions[] = []
  element.scrollTo = ((options: ScrollToOptions) => {
    calls.push(options)
    element.scrollTop = sizes.scrollHeight - sizes.clientHeight
  }) as typeof element.scrollTo
  return { element, sizes, calls }
}

function follower(working: boolean) {
  return createRoot((dispose) => {
    const [isWorking, setWorking] = createSignal(working)
    const onUserInteracted = vi.fn()
    const hook = useAutoScroll({ working: isWorking, onUserInteracted })
    return { hook, setWorking, onUserInteracted, dispose }
  })
}

describe('auto-scroll', () => {
  it.each([
    [1, undefined],
    [2, 'smooth'],
    [96, 'smooth'],
    [97, 'auto'],
  ])('at %i px from the bottom a growth scrolls %s', (gap, behavior) => {
    const { hook, dispose } = follower(true)
    const { element, calls } = scroller(1000 + gap, 500, 500)
    hook.scrollRef(element)
    hook.scrollToBottom()
    expect(calls[0]?.behavior).toBe(behavior)
    dispose()
  })

  it('an upward wheel while working stops following once; scrolling back to the bottom resumes it', () => {
    const { hook, onUserInteracted, dispose } = follower(true)
    const { element, calls } = scroller(2000, 500, 1500)
    hook.scrollRef(element)
    element.dispatchEvent(new WheelEvent('wheel', { deltaY: -10 }))
    element.dispatchEvent(new WheelEvent('wheel', { deltaY: -10 }))
    expect(hook.userScrolled()).toBe(true)
    expect(onUserInteracted).toHaveBeenCalledTimes(1)
    element.scrollTop = 1000
    hook.scrollToBottom()
    expect(calls).toHaveLength(0)
    element.scrollTop = 1495
    hook.handleScroll()
    expect(hook.userScrolled()).toBe(false)
    expect(onUserInteracted).toHaveBeenCalledTimes(1)
    dispose()
  })

  it('a drag away from the bottom stops following; the same scroll from the keyboard does not', () => {
    const { hook, dispose } = follower(true)
    const { element } = scroller(2000, 500, 1000)
    hook.scrollRef(element)
    hook.handleScroll()
    expect(hook.userScrolled()).toBe(false)
    element.dispatchEvent(new PointerEvent('pointerdown'))
    hook.handleScroll()
    expect(hook.userScrolled()).toBe(true)
    window.dispatchEvent(new PointerEvent('pointerup'))
    dispose()
  })

  it('a click in the content while working stops following; nothing does while idle', () => {
    vi.useFakeTimers()
    const { hook, setWorking, dispose } = follower(false)
    const { element } = scroller(2000, 500, 0)
    hook.scrollRef(element)
    vi.advanceTimersByTime(300)
    hook.handleInteraction()
    element.dispatchEvent(new WheelEvent('wheel', { deltaY: -10 }))
    expect(hook.userScrolled()).toBe(false)
    setWorking(true)
    hook.handleInteraction()
    expect(hook.userScrolled()).toBe(true)
    dispose()
  })

  it('starting work jumps to the bottom even after the user scrolled up; growth is followed for 300 ms after it stops', () => {
    vi.useFakeTimers()
    const { hook, setWorking, dispose } = follower(true)
    const { element, sizes, calls } = scroller(2000, 500, 1000)
    hook.scrollRef(element)
    hook.handleInteraction()
    setWorking(false)
    setWorking(true)
    expect(calls.at(-1)).toEqual({ top: 2000, behavior: 'auto' })
    expect(hook.userScrolled()).toBe(false)

    setWorking(false)
    sizes.scrollHeight = 2200
    hook.scrollToBottom()
    expect(calls).toHaveLength(2)
    vi.advanceTimersByTime(300)
    sizes.scrollHeight = 2400
    hook.scrollToBottom()
    expect(calls).toHaveLength(2)
    dispose()
  })
})
