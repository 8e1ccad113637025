import { createRoot, createSignal } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { useAutoScroll } from './use_auto_scroll'

afterEach(() => {
  vi.useRealTimers()
  document.body.replaceChildren()
})

/** A scroll container in the page whose sizes the test sets; scrollTo records what was asked. */
function scroller(scrollHeight: number, clientHeight: number, scrollTop: number) {
  const element = document.body.appendChild(document.createElement('div'))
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
    element.dispatchEvent(new WheelEvent('wheel', { deltaY: -10, bubbles: true }))
    element.dispatchEvent(new WheelEvent('wheel', { deltaY: -10, bubbles: true }))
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
    element.dispatchEvent(new WheelEvent('wheel', { deltaY: -10, bubbles: true }))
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

describe('auto-scroll and the session status', () => {
  // The page passes a plain accessor of the status: it re-runs on every status change, also when
  // `working` keeps its value.
  it.each([
    ['busy', 'retry'],
    ['retry', 'busy'],
  ])('a reader scrolled up stays put when the status goes from %s to %s', (from, to) => {
    const { hook, setStatus, dispose } = createRoot((dispose) => {
      const [status, setStatus] = createSignal({ type: from })
      const hook = useAutoScroll({ working: () => status().type !== 'idle' })
      return { hook, setStatus, dispose }
    })
    const { element, calls } = scroller(2000, 500, 1140)
    hook.scrollRef(element)
    hook.handleInteraction()
    setStatus({ type: to })
    expect(calls).toEqual([])
    expect(hook.userScrolled()).toBe(true)
    dispose()
  })
})

describe('auto-scroll wheel', () => {
  it('counts a wheel step over anything inside the scroll element, until the follower is gone', () => {
    const { hook, onUserInteracted, dispose } = follower(true)
    const { element } = scroller(2000, 500, 1500)
    const inside = element.appendChild(document.createElement('p'))
    hook.scrollRef(element)
    document.body.dispatchEvent(new WheelEvent('wheel', { deltaY: -10, bubbles: true }))
    expect(hook.userScrolled()).toBe(false)
    inside.dispatchEvent(new WheelEvent('wheel', { deltaY: -10, bubbles: true }))
    expect(hook.userScrolled()).toBe(true)
    expect(onUserInteracted).toHaveBeenCalledTimes(1)
    dispose()
    hook.handleScroll()
    inside.dispatchEvent(new WheelEvent('wheel', { deltaY: -10, bubbles: true }))
    expect(onUserInteracted).toHaveBeenCalledTimes(1)
  })
})

describe('auto-scroll content growth', () => {
  /** A follower of a content element whose growth the test reports as the size observer would. */
  function growing(scrollHeight: number, scrollTop: number) {
    const observers: ResizeObserverCallback[] = []
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(callback: ResizeObserverCallback) {
          observers.push(callback)
        }
        observe() {}
        disconnect() {}
      },
    )
    const { hook, dispose } = follower(true)
    const view = scroller(scrollHeight, 500, scrollTop)
    // A smooth scroll takes frames to arrive: the test moves the view itself.
    view.element.scrollTo = ((options: ScrollToOptions) => {
      view.calls.push(options)
      if (options.behavior !== 'smooth') view.element.scrollTop = view.sizes.scrollHeight - view.sizes.clientHeight
    }) as typeof view.element.scrollTo
    hook.scrollRef(view.element)
    hook.contentRef(document.createElement('div'))
    const grow = (height: number) => {
      view.sizes.scrollHeight = height
      observers[0]([{ contentRect: { width: 800, height } } as unknown as ResizeObserverEntry], {} as ResizeObserver)
    }
    return { ...view, hook, grow, dispose }
  }

  afterEach(() => vi.unstubAllGlobals())

  it('glides once while a reply grows near the bottom, then on from where the glide ends', () => {
    const { element, calls, grow, dispose } = growing(1000, 500)
    grow(1040)
    expect(calls).toEqual([{ top: 1040, behavior: 'smooth' }])
    // Growth while the glide runs starts no other.
    grow(1060)
    grow(1080)
    expect(calls).toHaveLength(1)
    // The glide arrives where it was headed; the bottom has moved on since, and the next glide goes there.
    element.scrollTop = 540
    element.dispatchEvent(new Event('scroll'))
    expect(calls).toEqual([
      { top: 1040, behavior: 'smooth' },
      { top: 1080, behavior: 'smooth' },
    ])
    dispose()
  })

  it('jumps when the growth outruns the glide, and stops following once the user scrolled away', () => {
    const { element, calls, grow, dispose } = growing(1000, 500)
    grow(1040)
    grow(1200)
    expect(calls.at(-1)).toEqual({ top: 1200, behavior: 'auto' })
    element.dispatchEvent(new WheelEvent('wheel', { deltaY: -10, bubbles: true }))
    grow(1240)
    expect(calls).toHaveLength(2)
    dispose()
  })

  it('lets a new glide start once one never reached its end', () => {
    vi.useFakeTimers({ toFake: ['performance'] })
    const { calls, grow, dispose } = growing(1000, 500)
    grow(1040)
    grow(1060)
    expect(calls).toHaveLength(1)
    vi.advanceTimersByTime(600)
    grow(1080)
    expect(calls.at(-1)).toEqual({ top: 1080, behavior: 'smooth' })
    dispose()
  })
})
