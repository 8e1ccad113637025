import { describe, expect, it } from 'vitest'
import { createEffect, createRoot } from 'solid-js'
import { createStore } from 'solid-js/store'
import { createPersistedStore, mergeOverDefaults, StoreKey, workspaceStoreFile } from './persisted_store'
import { memoryPlatform } from './test_platform'
import { fnv1aHash } from './text_codecs'

const defaults = { a: 0, b: [1] }

describe('mergeOverDefaults', () => {
  it.each([
    ['stored member wins, missing member defaults', { a: 1 }, { a: 1, b: [1] }],
    ['null stays null', { b: null }, { a: 0, b: null }],
    ['an object cannot replace a list', { b: { x: 1 } }, { a: 0, b: [1] }],
    ['unknown members are kept', { c: 2 }, { a: 0, b: [1], c: 2 }],
    ['a list where an object is expected gives the defaults', [1, 2], defaults],
    ['a scalar default takes any stored type', { a: 'text' }, { a: 'text', b: [1] }],
  ])('%s', (_name, stored, expected) => {
    expect(mergeOverDefaults(defaults, stored)).toEqual(expected)
  })
})

async function persisted(platform: ReturnType<typeof memoryPlatform>, target: Parameters<typeof createPersistedStore>[0]) {
  return createRoot(async () => {
    const result = createPersistedStore(target, createStore({ a: 0, b: [1] }), platform)
    await result[2]
    return result
  })
}

describe('createPersistedStore', () => {
  it('merges the stored value over the defaults and writes the normalised text back', async () => {
    const platform = memoryPlatform({ 'quenra.global.dat': { k: '{"a":1}' } })
    const [store, , , ready] = await persisted(platform, StoreKey.global('k'))
    expect(ready()).toBe(true)
    expect({ ...store, b: [...store.b] }).toEqual({ a: 1, b: [1] })
    expect(platform.files['quenra.global.dat'].k).toBe('{"a":1,"b":[1]}')
  })

  it('is ready only once the stored value is in the store', async () => {
    const platform = memoryPlatform({ 'quenra.global.dat': { k: '{"a":3,"b":[4]}' } })
    const seenWhenReady: unknown[] = []
    await createRoot(async () => {
      const [store, , load, ready] = createPersistedStore(StoreKey.global('k'), createStore({ a: 0, b: [1] }), platform)
      createEffect(() => {
        if (ready()) seenWhenReady.push({ a: store.a, b: [...store.b] })
      })
      await load
    })
    expect(seenWhenReady).toEqual([{ a: 3, b: [4] }])
  })

  it('moves only the first legacy key found from default.dat', async () => {
    const platform = memoryPlatform({ 'default.dat': { 'k.v1': '{"a":5}', 'k.v0': '{"a":9}' } })
    const [store] = await persisted(platform, StoreKey.global('k', ['k.v1', 'k.v0']))
    expect(store.a).toBe(5)
    expect(platform.files['default.dat']).toEqual({ 'k.v0': '{"a":9}' })
    expect(platform.files['quenra.global.dat'].k).toBe('{"a":5,"b":[1]}')
  })

  it('answers empty or unparseable text unchanged and keeps the defaults', async () => {
    for (const text of ['', 'not json']) {
      const platform = memoryPlatform({ 'default.dat': { k: text } })
      const [store, , load] = await persisted(platform, 'k')
      expect(await load).toBe(text)
      expect(store.a).toBe(0)
      expect(platform.files['default.dat'].k).toBe(text)
    }
  })

  it('writes the whole store on change; a change before the load finished wins', async () => {
    const platform = memoryPlatform({ 'default.dat': { k: '{"a":7}' } })
    await createRoot(async () => {
      const [store, set, load] = createPersistedStore('k', createStore({ a: 0, b: [1] }), platform)
      set('b', [2, 3])
      await load
      expect(store.a).toBe(0)
      expect(JSON.parse(platform.files['default.dat'].k)).toEqual({ a: 0, b: [2, 3] })
    })
  })

  it('reads a directory store once from its former, unsafe file name', async () => {
    const directory = '/home/ana/projects/site'
    const former = `quenra.workspace./home/ana/pr.${fnv1aHash(directory)}.dat`
    const platform = memoryPlatform({ [former]: { 'workspace:prompt': '{"a":3}' } })
    const [store] = await persisted(platform, StoreKey.workspace(directory, 'prompt'))
    expect(store.a).toBe(3)
    expect(platform.files[workspaceStoreFile(directory)]['workspace:prompt']).toBe('{"a":3,"b":[1]}')
    expect(platform.files[former]).toEqual({ 'workspace:prompt': '{"a":3}' })
  })

  it('falls back to local storage with the file name as prefix', async () => {
    localStorage.clear()
    localStorage.setItem('k.old', '{"a":4}')
    const noFiles = { platform: 'web', notify: async () => {} }
    createRoot(() => {
      const [store, set, , ready] = createPersistedStore(StoreKey.global('k', ['k.old']), createStore({ a: 0, b: [1] }), noFiles)
      expect(ready()).toBe(true)
      expect(store.a).toBe(4)
      set('a', 6)
    })
    expect(localStorage.getItem('k.old')).toBeNull()
    expect(localStorage.getItem('quenra.global.dat:k')).toBe('{"a":6,"b":[1]}')
  })
})

describe('StoreKey', () => {
  it.each([
    ['global', StoreKey.global('layout', ['layout.v6']), { storage: 'quenra.global.dat', key: 'layout', legacy: ['layout.v6'] }],
    ['workspace', StoreKey.workspace('/a', 'terminal'), { storage: workspaceStoreFile('/a'), key: 'workspace:terminal' }],
    ['session', StoreKey.session('/a', 's1', 'prompt'), { storage: workspaceStoreFile('/a'), key: 'session:s1:prompt' }],
    ['scoped without session', StoreKey.scoped('/a', '', 'prompt'), { storage: workspaceStoreFile('/a'), key: 'workspace:prompt' }],
  ])('%s', (_name, target, expected) => {
    expect(target).toMatchObject(expected)
  })

  it.each(['/home/ana/projects/site', '../../../../etc/x', 'C:\\Users\\ana\\x', '/é/../..'])(
    'the file name of %s stays a plain name',
    (directory) => {
      const name = workspaceStoreFile(directory)
      expect(name).toMatch(/^quenra\.workspace\.[A-Za-z0-9_-]+\.[0-9a-z]+\.dat$/)
      expect(name).not.toContain('..')
      expect(name.endsWith(`.${fnv1aHash(directory)}.dat`)).toBe(true)
    },
  )

  it('the empty directory uses the fixed prefix and hash', () => {
    expect(workspaceStoreFile('')).toBe('quenra.workspace.workspace.0.dat')
  })
})
