import { toaster } from '@kobalte/core/toast'
import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { pushToast, ToastRegion } from './toast'

const toasts = () => [...document.querySelectorAll<HTMLElement>('[data-component="toast"]')]

beforeEach(() => {
  // jsdom reports no animation name at all, which the primitives read as "still animating out".
  const real = window.getComputedStyle.bind(window)
  vi.spyOn(window, 'getComputedStyle').mockImplementation((el, pseudo) => {
    const style = real(el, pseudo)
    Object.defineProperty(style, 'animationName', { value: 'none' })
    return style
  })
  render(() => <ToastRegion />)
})

afterEach(() => {
  toaster.clear()
  cleanup()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('toasts', () => {
  it('a text becomes a default toast with that description; ids count from 0', () => {
    expect(pushToast('Saved')).toBe(0)
    expect(pushToast('Again')).toBe(1)
    const [first] = toasts()
    expect(first.getAttribute('data-variant')).toBe('default')
    expect(first.querySelector('[data-slot="toast-description"]')!.textContent).toBe('Saved')
    expect(first.querySelector('[data-slot="toast-title"]')).toBeNull()
    expect(first.querySelector('[data-slot="toast-icon"]')).toBeNull()
    expect(document.querySelector('[data-component="toast-region"] [data-slot="toast-list"]')).toBeTruthy()
  })

  it('shows at most three; the fourth waits for one to close', async () => {
    for (const n of [1, 2, 3, 4]) pushToast({ title: `t${n}`, persistent: true })
    expect(toasts().map((t) => t.textContent)).toEqual(['t1', 't2', 't3'])
    fireEvent.click(toasts()[0].querySelector('[data-slot="toast-close-button"]')!)
    await vi.waitFor(() => expect(toasts().map((t) => t.textContent)).toEqual(['t2', 't3', 't4']))
  })

  it('closes by itself after 5 s unless persistent', async () => {
    vi.useFakeTimers()
    pushToast('brief')
    pushToast({ description: 'stays', persistent: true })
    await vi.advanceTimersByTimeAsync(5_100)
    expect(screen.queryByText('brief')).toBeNull()
    expect(screen.getByText('stays')).toBeTruthy()
  })

  it('actions run their function (even a failing one) and close the toast; "dismiss" only closes', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const run = vi.fn(async () => Promise.reject(new Error('nope')))
    pushToast({
      title: 'A',
      icon: 'download',
      variant: 'error',
      persistent: true,
      actions: [
        { label: 'Go', onClick: run },
        { label: 'Later', onClick: 'dismiss' },
      ],
    })
    pushToast({ title: 'B', persistent: true, actions: [{ label: 'Later', onClick: 'dismiss' }] })
    const [a] = toasts()
    expect(a.getAttribute('data-variant')).toBe('error')
    expect(a.querySelector('[data-slot="toast-icon"] [data-component="icon"]')).toBeTruthy()
    expect([...a.querySelectorAll('[data-slot="toast-action"]')].map((b) => b.textContent)).toEqual(['Go', 'Later'])
    fireEvent.click(screen.getByText('Go'))
    expect(run).toHaveBeenCalledOnce()
    await vi.waitFor(() => expect(screen.queryByText('A')).toBeNull())
    fireEvent.click(screen.getByText('Later'))
    await vi.waitFor(() => expect(screen.queryByText('B')).toBeNull())
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith('[Toast] action failed:', expect.any(Error)))
  })

  it('a focused toast closes on Escape', async () => {
    pushToast({ title: 'Esc me', persistent: true })
    const [t] = toasts()
    t.focus()
    fireEvent.keyDown(t, { key: 'Escape' })
    await vi.waitFor(() => expect(screen.queryByText('Esc me')).toBeNull())
  })
})
