import { createRoot, createSignal } from 'solid-js'
import { describe, expect, it } from 'vitest'
import type { ScrollPosition } from '../../shell/layout'
import { createScrollMemory } from './scroll_memory'

const frame = () => new Promise((resolve) => requestAnimationFrame(resolve))

describe('scroll memory', () => {
  it('puts the saved place back after the content changes its count, not after a refetch of as many rows', async () => {
    const saved: ScrollPosition = { x: 0, y: 300 }
    const element = document.createElement('div')
    Object.defineProperty(element, 'scrollHeight', { value: 2000 })
    Object.defineProperty(element, 'clientHeight', { value: 500 })
    const [rows, setRows] = createSignal<unknown[]>([1, 2, 3])
    const dispose = createRoot((dispose) => {
      const memory = createScrollMemory(
        () => ({ scroll: () => saved, setScroll: () => {} }),
        () => 'listings',
        () => rows().length,
      )
      memory.ref(element)
      return dispose
    })
    expect(element.scrollTop).toBe(300)
    // The reader moved since the place was written; the same rows fetched again leave the view alone.
    element.scrollTop = 40
    setRows([1, 2, 3])
    await frame()
    expect(element.scrollTop).toBe(40)
    setRows([1, 2, 3, 4])
    await frame()
    await frame()
    expect(element.scrollTop).toBe(300)
    dispose()
  })
})
