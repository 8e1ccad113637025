import { createRoot } from 'solid-js'
import { describe, expect, it, vi } from 'vitest'
import { useFilteredItems, type FilteredItemsOptions } from './use_filtered_items'

const tick = () => new Promise((r) => setTimeout(r, 0))
const key = (k: string, shiftKey = false) => new KeyboardEvent('keydown', { key: k, shiftKey, cancelable: true })

async function mount<T>(options: FilteredItemsOptions<T>) {
  let dispose!: () => void
  const list = createRoot((d) => ((dispose = d), useFilteredItems(options)))
  await tick()
  return { list, dispose }
}

describe('useFilteredItems', () => {
  const items = ['alpha', 'beta', 'gamma', 'delta']

  it.each([
    ['ArrowDown', [], 'beta'],
    ['ArrowUp', [], 'delta'],
    ['End', [], 'delta'],
    ['Home', ['End'], 'alpha'],
    ['ArrowDown', ['End'], 'alpha'],
    ['Tab', [], 'beta'],
    ['Tab', ['End'], 'delta'],
    ['Shift+Tab', [], 'alpha'],
    ['Shift+Tab', ['End'], 'gamma'],
  ])('%s after %j leaves %s active', async (press, before, expected) => {
    const { list, dispose } = await mount({ items, key: (s) => s })
    expect(list.active()).toBe('alpha')
    const send = (k: string) => list.onKeyDown(k === 'Shift+Tab' ? key('Tab', true) : key(k))
    before.forEach(send)
    send(press)
    expect(list.active()).toBe(expected)
    dispose()
  })

  it('makes the best match active after typing so Enter chooses it, and restores the order when cleared', async () => {
    const onSelect = vi.fn()
    const { list, dispose } = await mount({ items, key: (s) => s, onSelect })
    list.onInput('GAM')
    await tick()
    expect(list.flat()).toEqual(['gamma'])
    const enter = key('Enter')
    list.onKeyDown(enter)
    expect(enter.defaultPrevented).toBe(true)
    expect(onSelect).toHaveBeenCalledWith('gamma', 0)
    list.clear()
    await tick()
    expect(list.flat()).toEqual(items)
    expect(list.active()).toBe('alpha')
    dispose()
  })

  it('calls a loading function with the lower-cased text and treats a missing result as empty', async () => {
    const load = vi.fn((text: string) => Promise.resolve(text === 'none' ? undefined : [`${text}-1`, `${text}-2`]))
    const { list, dispose } = await mount({ items: load, key: (s) => s })
    list.onInput('AB')
    await tick()
    expect(load).toHaveBeenLastCalledWith('ab')
    list.onInput('none')
    await tick()
    expect(list.flat()).toEqual([])
    const down = key('ArrowDown')
    list.onKeyDown(down)
    expect(down.defaultPrevented).toBe(false)
    dispose()
  })

  it('keeps a failed load inside the list and clears it once a load succeeds', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const load = vi.fn(async (text: string) => {
      if (text === 'bad') throw new Error('server gone')
      return ['alpha']
    })
    const { list, dispose } = await mount({ items: load, key: (s) => s })
    list.onInput('bad')
    await tick()
    expect(() => list.grouped.latest).not.toThrow()
    expect(list.flat()).toEqual([])
    expect((list.failure() as Error).message).toBe('server gone')
    list.onInput('')
    await tick()
    expect(list.failure()).toBeUndefined()
    expect(list.flat()).toEqual(['alpha'])
    dispose()
  })

  it('leaves other keys alone', async () => {
    const { list, dispose } = await mount({ items, key: (s) => s })
    const other = key('a')
    list.onKeyDown(other)
    expect(other.defaultPrevented).toBe(false)
    expect(list.active()).toBe('alpha')
    dispose()
  })
})
