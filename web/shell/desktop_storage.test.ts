import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createStorageFactory } from './desktop_storage'
import { fakeStore } from './fake_services'

function setup(entries: Record<string, unknown> = {}) {
  const store = fakeStore(entries)
  const load = vi.fn(async () => store.handle)
  const factory = createStorageFactory(load)
  return { ...store, load, factory, adapter: factory.storage('prefs.dat') }
}

describe('desktop storage adapter', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('answers reads from unwritten changes before the store has them', async () => {
    const { adapter, handle } = setup({ gone: 'old' })
    await adapter.setItem('k', 'v')
    await adapter.removeItem('gone')
    expect(await adapter.getItem('k')).toBe('v')
    expect(await adapter.getItem('gone')).toBeNull()
    expect(handle.set).not.toHaveBeenCalled()
  })

  it('writes a burst once, with the last value, 250 ms after the first change', async () => {
    const { adapter, handle, data } = setup()
    await adapter.setItem('k', '1')
    await vi.advanceTimersByTimeAsync(100)
    await adapter.setItem('k', '2')
    await adapter.setItem('k', '3')
    await vi.advanceTimersByTimeAsync(149)
    expect(handle.set).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(handle.set.mock.calls).toEqual([['k', '3']])
    expect(data.get('k')).toBe('3')
  })

  it('writes a steady stream every 250 ms, not only when it stops', async () => {
    const { adapter, handle } = setup()
    for (let i = 0; i < 10; i++) {
      await adapter.setItem('k', String(i))
      await vi.advanceTimersByTimeAsync(100)
    }
    expect(handle.set.mock.calls.map((c) => c[1])).toEqual(['2', '5', '8'])
  })

  it('writes entries in first-change order, removals with delete', async () => {
    const { adapter, handle } = setup({ b: 'x' })
    await adapter.setItem('a', '1')
    await adapter.removeItem('b')
    await adapter.setItem('a', '2')
    await adapter.flush()
    expect(handle.set.mock.invocationCallOrder[0]).toBeLessThan(handle.delete.mock.invocationCallOrder[0])
    expect(handle.set.mock.calls).toEqual([['a', '2']])
    expect(handle.delete.mock.calls).toEqual([['b']])
  })

  it('answers reads of keys in a flush being written with the values being written', async () => {
    const { adapter, handle } = setup({ k: 'stale', later: 'stale' })
    let release!: () => void
    handle.set.mockImplementationOnce(() => new Promise((r) => (release = r))).mockImplementationOnce(async () => {})
    await adapter.setItem('k', 'fresh')
    await adapter.setItem('later', 'fresh too')
    const flushing = adapter.flush()
    await vi.advanceTimersByTimeAsync(0)
    expect(handle.set).toHaveBeenCalledOnce()
    expect(await adapter.getItem('k')).toBe('fresh')
    expect(await adapter.getItem('later')).toBe('fresh too')
    release()
    await flushing
    expect(await adapter.getItem('k')).toBe('stale') // the fake kept its old value: the store answers now
  })

  it('writes changes made during a flush in the same flush', async () => {
    const { adapter, handle } = setup()
    let release!: () => void
    handle.set.mockImplementationOnce(() => new Promise((r) => (release = r)))
    await adapter.setItem('a', '1')
    const flushing = adapter.flush()
    await vi.advanceTimersByTimeAsync(0)
    await adapter.setItem('b', '2')
    expect(adapter.flush()).toBe(flushing)
    release()
    await flushing
    expect(handle.set.mock.calls).toEqual([
      ['a', '1'],
      ['b', '2'],
    ])
  })

  it('clear drops unwritten changes and waits for a running flush', async () => {
    const { adapter, handle, data } = setup()
    let release!: () => void
    handle.set.mockImplementationOnce(async (k, v) => {
      await new Promise<void>((r) => (release = r))
      data.set(k, v)
    })
    await adapter.setItem('a', '1')
    const flushing = adapter.flush()
    await vi.advanceTimersByTimeAsync(0)
    await adapter.setItem('b', '2')
    const clearing = adapter.clear()
    await vi.advanceTimersByTimeAsync(0)
    expect(handle.clear).not.toHaveBeenCalled()
    release()
    await Promise.all([flushing, clearing])
    await vi.advanceTimersByTimeAsync(500)
    expect(data.size).toBe(0)
    expect(await adapter.getItem('b')).toBeNull()
  })

  it('falls back to memory for a file that cannot be loaded, silently and for good', async () => {
    const load = vi.fn(async () => {
      throw 'no such store'
    })
    const factory = createStorageFactory(load)
    const auth = factory.storage('auth.dat')
    await auth.setItem('token', 't')
    await auth.flush()
    expect(await auth.getItem('token')).toBe('t')
    expect(await auth.getLength()).toBe(1)
    expect(await auth.key(0)).toBe('token')
    expect(await auth.length).toBe(1)
    expect(load).toHaveBeenCalledOnce()
  })

  it('answers null, nothing and zero when the store fails', async () => {
    const { adapter, handle } = setup()
    handle.get.mockRejectedValue('x')
    handle.keys.mockRejectedValue('x')
    handle.length.mockRejectedValue('x')
    handle.set.mockRejectedValue('x')
    await adapter.setItem('k', 'v')
    await adapter.flush()
    expect([await adapter.getItem('k'), await adapter.key(0), await adapter.getLength()]).toEqual([null, undefined, 0])
  })

  it('hands out one adapter per file name, "default.dat" when none is given', () => {
    const { factory } = setup()
    expect(factory.storage()).toBe(factory.storage('default.dat'))
    expect(factory.storage('a.dat')).not.toBe(factory.storage())
  })

  it('flushAll writes every file at once (page hide, restart, update install)', async () => {
    const { factory, handle } = setup()
    await factory.storage('one.dat').setItem('a', '1')
    await factory.storage('two.dat').setItem('b', '2')
    await factory.flushAll()
    expect(handle.set.mock.calls).toEqual([
      ['a', '1'],
      ['b', '2'],
    ])
  })
})
