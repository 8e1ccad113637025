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
    const { api } = mount()
    const reached = vi.fn()
    document.addEventListener('keydown', reached)
    api.show(() => <Dialog>body</Dialog>)
    // A key's time stamp is when it was typed, not when the page gets it.
    const open = new Event('now').timeStamp
    api.close()
    const closed = new Event('now').timeStamp
    const key = (name: string, typedAt: number) => {
      const event = new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true })
      Object.defineProperty(event, 'timeStamp', { value: typedAt })
      return event
    }
    const typedBefore = key('a', open - 1)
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
    api.close()
    const closed = now()
    // Typed 200 ms before the close, arriving after it.
    expect(key('b', closed + 100).defaultPrevented).toBe(true)
    // Typed 50 ms after the close.
    expect(key('c', closed + 350).defaultPrevented).toBe(false)
    expect(reached.mock.calls.map(([event]) => (event as KeyboardEvent).key)).toEqual(['a', 'c'])
    document.removeEventListener('keydown', reached)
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
