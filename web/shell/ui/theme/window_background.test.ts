import { afterEach, describe, expect, it, vi } from 'vitest'
import { hexColor, rememberWindowBackground } from './window_background'

describe('hexColor', () => {
  it.each([
    ['rgb(19, 16, 16)', '#131010'],
    ['rgba(248, 247, 247, 1)', '#f8f7f7'],
    ['rgb(19 16 16 / 100%)', '#131010'],
    ['#ABC', '#aabbcc'],
    ['#131010', '#131010'],
    ['rgba(0, 0, 0, 0)', null],
    ['rgb(19 16 16 / 50%)', null],
    ['transparent', null],
    ['oklch(0.2 0.01 20)', null],
    ['', null],
  ])('%s → %s', (css, hex) => {
    expect(hexColor(css)).toBe(hex)
  })
})

describe('rememberWindowBackground', () => {
  afterEach(() => {
    document.documentElement.style.backgroundColor = ''
  })

  it('writes the painted colour once per change, and again after a failed write', async () => {
    const save = vi.fn(async (_color: string) => {})
    document.documentElement.style.backgroundColor = 'rgb(19, 16, 16)'
    rememberWindowBackground(document, save, true)
    rememberWindowBackground(document, save, true)
    expect(save.mock.calls).toEqual([['#131010']])

    const failing = vi.fn(async () => Promise.reject(new Error('store refused')))
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    document.documentElement.style.backgroundColor = 'rgb(248, 247, 247)'
    rememberWindowBackground(document, failing, true)
    await vi.waitFor(() => expect(warn).toHaveBeenCalledOnce())
    rememberWindowBackground(document, save, true)
    expect(save.mock.calls).toEqual([['#131010'], ['#f8f7f7']])
    warn.mockRestore()
  })

  it('reads the colour only once the page and its style sheets have loaded', () => {
    const save = vi.fn(async (_color: string) => {})
    const state = vi.spyOn(document, 'readyState', 'get').mockReturnValue('interactive')
    document.documentElement.style.backgroundColor = 'transparent' // a token naming a colour not loaded yet
    rememberWindowBackground(document, save, true)
    document.documentElement.style.backgroundColor = 'rgb(10, 20, 30)'
    state.mockReturnValue('complete')
    window.dispatchEvent(new Event('load'))
    expect(save.mock.calls).toEqual([['#0a141e']])
    state.mockRestore()
  })

  it('does nothing outside the desktop app or without an opaque colour', () => {
    const save = vi.fn(async (_color: string) => {})
    document.documentElement.style.backgroundColor = 'rgb(1, 2, 3)'
    rememberWindowBackground(document, save, false)
    document.documentElement.style.backgroundColor = 'transparent'
    rememberWindowBackground(document, save, true)
    expect(save).not.toHaveBeenCalled()
  })
})
