import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { createContext, useContext, type JSX } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { DialogProvider, useDialog } from './dialog'
import { Dialog } from './dialog_frame'

type Api = ReturnType<typeof useDialog>

function mount(children?: () => JSX.Element) {
  let api!: Api
  const Grab = () => {
    api = useDialog()
    return children?.()
  }
  const utils = render(() => (
    <DialogProvider>
      <Grab />
    </DialogProvider>
  ))
  return { api, ...utils }
}

afterEach(() => {
  cleanup()
  document.body.replaceChildren()
  vi.useRealTimers()
})

describe('dialog manager', () => {
  it('shows one dialog at a time, closing the first before building the second', () => {
    const { api } = mount()
    const order: string[] = []
    api.show(
      () => <Dialog title="First">one</Dialog>,
      () => order.push('close first'),
    )
    expect(screen.getByText('one')).toBeTruthy()
    api.show(() => {
      order.push('build second')
      return <Dialog title="Second">two</Dialog>
    })
    expect(order).toEqual(['close first', 'build second'])
    expect(screen.queryByText('one')).toBeNull()
    expect(screen.getByText('two')).toBeTruthy()
    expect(api.active).toBeTruthy()
  })

  it('drops a key typed while the dialog was open that arrives after it closed, and keeps later keys', () => {
    // The page's clock, which the keys' time stamps are on here, moves only when the test says.
    vi.useFakeTimers({ toFake: ['Date'] })
    const { api } = mount()
    const reached = vi.fn()
    document.addEventListener('keydown', reached)
    api.show(() => <Dialog>body</Dialog>)
    // A key's time stamp is when it was typed, not when the page gets it.
    const open = new Event('now').timeStamp
    const key = (name: string, typedAt: number) => {
      const event = new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true })
      Object.defineProperty(event, 'timeStamp', { value: typedAt })
      return event
    }
    // The dialog's first key came on time, which shows the clock the stamps are on.
    document.body.dispatchEvent(key('x', open))
    reached.mockClear()
    vi.advanceTimersByTime(100)
    api.close()
    const closed = new Event('now').timeStamp
    vi.advanceTimersByTime(10)
    const typedBefore = key('a', open + 1)
    document.body.dispatchEvent(typedBefore)
    expect(typedBefore.defaultPrevented).toBe(true)
    expect(reached).not.toHaveBeenCalled()
    const typedAfter = key('b', closed + 1)
    document.body.dispatchEvent(typedAfter)
    expect(typedAfter.defaultPrevented).toBe(false)
    expect(reached).toHaveBeenCalledOnce()
    document.removeEventListener('keydown', reached)
  })

  it('keeps a key from the rest of the page when its dialog closes while the key is on its way', () => {
    const { api } = mount()
    api.show(() => <Dialog>body</Dialog>)
    // A save that settles between two listeners of the key closes the dialog there.
    const closeOnTheWay = () => api.close()
    const reached = vi.fn()
    document.addEventListener('keydown', closeOnTheWay, true)
    document.addEventListener('keydown', reached)
    const typed = new KeyboardEvent('keydown', { key: ' ', bubbles: true, cancelable: true })
    document.body.dispatchEvent(typed)
    document.removeEventListener('keydown', closeOnTheWay, true)
    expect(api.active).toBeUndefined()
    expect(typed.defaultPrevented).toBe(true)
    expect(reached).not.toHaveBeenCalled()
    const next = new KeyboardEvent('keydown', { key: 'a', bubbles: true, cancelable: true })
    document.body.dispatchEvent(next)
    expect(next.defaultPrevented).toBe(false)
    expect(reached).toHaveBeenCalledOnce()
    document.removeEventListener('keydown', reached)
  })

  it('drops a late key by the clock its keys are stamped on, when it runs ahead of the page', () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    const { api } = mount()
    const reached = vi.fn()
    document.addEventListener('keydown', reached)
    const now = () => new Event('now').timeStamp
    // Stamps that lead the page's clock by 300 ms, as the X server's did.
    const key = (name: string, stamp: number) => {
      const event = new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true })
      Object.defineProperty(event, 'timeStamp', { value: stamp })
      document.body.dispatchEvent(event)
      return event
    }
    api.show(() => <Dialog>body</Dialog>)
    key('a', now() + 300)
    vi.advanceTimersByTime(250)
    api.close()
    const closed = now()
    vi.advanceTimersByTime(10)
    // Typed 200 ms before the close, arriving after it.
    expect(key('b', closed + 100).defaultPrevented).toBe(true)
    // Typed 50 ms after the close.
    expect(key('c', closed + 350).defaultPrevented).toBe(false)
    expect(reached.mock.calls.map(([event]) => (event as KeyboardEvent).key)).toEqual(['a', 'c'])
    document.removeEventListener('keydown', reached)
  })

  // The keys' clock against the page's: each key is stamped at the page's time plus its lead, and a
  // key that spent time on its way has a smaller lead than the keys before it.
  type Step = 'open' | 'close' | { wait: number } | { key: string; lead: number; dropped?: true }
  const X_UPTIME = 4_200_000_000
  it.each<[string, Step[]]>([
    [
      'a steady lead: the late key of a closed dialog is dropped, the next key kept',
      [
        'open',
        { key: 'a', lead: 300 },
        { wait: 50 },
        'close',
        { wait: 10 },
        { key: 'b', lead: 260, dropped: true },
        { key: 'c', lead: 300 },
      ],
    ],
    [
      'the clock wraps back to 0: every key after the close is kept, and a later late key still dropped',
      [
        'open',
        { key: 'a', lead: X_UPTIME },
        'close',
        { wait: 1_000 },
        { key: 'b', lead: -60_000 },
        { wait: 1_000 },
        { key: 'c', lead: -60_000 },
        { key: 'd', lead: -60_000 },
        'open',
        { key: 'e', lead: -60_000 },
        { wait: 50 },
        'close',
        { wait: 10 },
        { key: 'f', lead: -60_040, dropped: true },
        { key: 'g', lead: -60_000 },
      ],
    ],
    [
      'the clock jumps forward: keys after the close are kept, and a later late key still dropped',
      [
        'open',
        { key: 'a', lead: 300 },
        'close',
        { wait: 1_000 },
        { key: 'b', lead: X_UPTIME },
        { key: 'c', lead: X_UPTIME },
        'open',
        { key: 'd', lead: X_UPTIME },
        { wait: 50 },
        'close',
        { wait: 10 },
        { key: 'e', lead: X_UPTIME - 40, dropped: true },
        { key: 'f', lead: X_UPTIME },
      ],
    ],
    [
      'the clock steps back by less than the pause before the next key: a lead learnt long ago no longer counts',
      ['open', { key: 'a', lead: 300 }, 'close', { wait: 60_000 }, 'open', 'close', { wait: 10 }, { key: 'b', lead: -1_700 }],
    ],
    [
      'a key stamped behind the key before it is kept, even reaching just after a close',
      ['open', { key: 'a', lead: 300 }, { wait: 50 }, 'close', { wait: 10 }, { key: 'b', lead: -400 }, { key: 'c', lead: -400 }],
    ],
  ])('%s', (_, steps) => {
    vi.useFakeTimers({ toFake: ['Date'] })
    const { api } = mount()
    const reached: string[] = []
    const listen = (event: KeyboardEvent) => reached.push(event.key)
    document.addEventListener('keydown', listen)
    const expected: string[] = []
    for (const step of steps) {
      if (step === 'open') api.show(() => <Dialog>body</Dialog>)
      else if (step === 'close') api.close()
      else if ('wait' in step) vi.advanceTimersByTime(step.wait)
      else {
        const event = new KeyboardEvent('keydown', { key: step.key, bubbles: true, cancelable: true })
        Object.defineProperty(event, 'timeStamp', { value: Date.now() + step.lead })
        document.body.dispatchEvent(event)
        expect(event.defaultPrevented, `key ${step.key} dropped`).toBe(!!step.dropped)
        if (!step.dropped) expected.push(step.key)
      }
    }
    expect(reached).toEqual(expected)
    document.removeEventListener('keydown', listen)
  })

  it('close runs onClose once and removes the dialog; with none open it does nothing', () => {
    const { api } = mount()
    api.close()
    const onClose = vi.fn()
    api.show(() => <Dialog>body</Dialog>, onClose)
    api.close()
    api.close()
    expect(onClose).toHaveBeenCalledOnce()
    expect(screen.queryByText('body')).toBeNull()
    expect(api.active).toBeUndefined()
  })

  it('a dialog opened from inside another keeps the contexts of the first', () => {
    const Ctx = createContext('missing')
    let api!: Api
    const Grab = () => {
      api = useDialog()
      return null
    }
    const Opener = () => {
      const inner = useDialog()
      return <button onClick={() => inner.show(() => <Dialog>{useContext(Ctx)}</Dialog>)}>open second</button>
    }
    render(() => (
      <DialogProvider>
        <Ctx.Provider value="theme-context">
          <Grab />
        </Ctx.Provider>
      </DialogProvider>
    ))
    api.show(() => (
      <Dialog>
        <Opener />
      </Dialog>
    ))
    fireEvent.click(screen.getByText('open second'))
    expect(screen.getByText('theme-context')).toBeTruthy()
  })

  it('closes on Escape and on a click whose target is the overlay, on the next turn', async () => {
    const { api } = mount()
    api.show(() => <Dialog>esc</Dialog>)
    fireEvent.keyDown(screen.getByText('esc'), { key: 'Escape' })
    expect(screen.queryByText('esc')).toBeNull()

    api.show(() => <Dialog>overlay</Dialog>)
    const overlay = document.querySelector('[data-component="dialog-overlay"]')!
    fireEvent.click(screen.getByText('overlay'))
    fireEvent.pointerDown(overlay)
    expect(screen.getByText('overlay')).toBeTruthy()
    fireEvent.click(overlay)
    expect(screen.getByText('overlay')).toBeTruthy()
    await new Promise((r) => setTimeout(r, 0))
    expect(screen.queryByText('overlay')).toBeNull()
  })

  it('refuses useDialog outside a provider', () => {
    const Outside = () => {
      useDialog()
      return null
    }
    expect(() => render(() => <Outside />)).toThrow('useDialog must be used within a DialogProvider')
  })
})
