import { describe, expect, it } from 'vitest'
import {
  closeTab,
  legacyScopedKey,
  moveTab,
  openTab,
  sameArray,
  SCOPED_STORES,
  viewKey,
  viewKeysToDrop,
  type SessionTabs,
} from './layout_tabs'

const tabs = (all: string[], active?: string): SessionTabs => (active === undefined ? { all } : { all, active })

describe('tab operations', () => {
  it.each([
    ['review on no record', undefined, 'review', tabs([], 'review')],
    ['review keeps the list', tabs(['a'], 'a'), 'review', tabs(['a'], 'review')],
    ['map moves to the front', tabs(['a', 'map', 'b'], 'a'), 'map', tabs(['map', 'a', 'b'], 'map')],
    ['context goes to the front when new', tabs(['a']), 'context', tabs(['context', 'a'], 'context')],
    ['a new tab is appended', tabs(['a'], 'a'), 'b', tabs(['a', 'b'], 'b')],
    ['an open tab is only activated', tabs(['a', 'b'], 'a'), 'b', tabs(['a', 'b'], 'b')],
  ])('open: %s', (_, before, id, after) => {
    expect(openTab(before, id)).toEqual(after)
  })

  it.each([
    ['the active middle tab', tabs(['a', 'b', 'c'], 'b'), 'b', tabs(['a', 'c'], 'a')],
    ['the active first tab', tabs(['a', 'b'], 'a'), 'a', tabs(['b'], 'b')],
    ['the only tab', tabs(['a'], 'a'), 'a', tabs([])],
    ['an inactive tab', tabs(['a', 'b'], 'a'), 'b', tabs(['a'], 'a')],
    ['an active tab not in the list', tabs(['a', 'b'], 'review'), 'review', tabs(['a', 'b'], 'a')],
    ['on no record', undefined, 'a', undefined],
  ])('close: %s', (_, before, id, after) => {
    expect(closeTab(before, id)).toEqual(after)
  })

  it.each([
    ['past the end appends', tabs(['a', 'b']), 'a', 5, tabs(['b', 'a'])],
    ['to the front', tabs(['a', 'b', 'c'], 'c'), 'c', 0, tabs(['c', 'a', 'b'], 'c')],
    ['an id not in the list', tabs(['a']), 'x', 0, tabs(['a'])],
    ['on no record', undefined, 'a', 0, undefined],
  ])('move: %s', (_, before, id, index, after) => {
    expect(moveTab(before, id, index)).toEqual(after)
  })

  it.each([
    [undefined, undefined, true],
    [['a'], undefined, false],
    [['a', 'b'], ['a', 'b'], true],
    [['a', 'b'], ['a'], false],
    [['a', 'b'], ['a', 'c'], false],
  ])('sameArray(%j, %j) is %s', (a, b, expected) => {
    expect(sameArray(a, b)).toBe(expected)
  })
})

describe('view-key pruning', () => {
  const keys = (n: number) => Array.from({ length: n }, (_, i) => `/p/k${i}`)

  it('drops nothing at 50 keys or without a key to protect', () => {
    expect(viewKeysToDrop({ views: keys(50), tabs: [] }, new Map(), '/p/k0')).toEqual([])
    expect(viewKeysToDrop({ views: keys(60), tabs: [] }, new Map(), undefined)).toEqual([])
  })

  it('drops, of 51 keys, the one unused in this run that stands last in stored order', () => {
    const stored = keys(51)
    const stamps = new Map(stored.slice(0, 40).map((k, i) => [k, 1000 + i]))
    expect(viewKeysToDrop({ views: stored.slice(0, 30), tabs: stored.slice(25) }, stamps, stored[0])).toEqual([stored[50]])
  })

  it('never drops the protected key, even when it is the oldest', () => {
    const stored = keys(51)
    const stamps = new Map(stored.slice(0, 50).map((k) => [k, 5000]))
    expect(viewKeysToDrop({ views: stored, tabs: [] }, stamps, stored[50])).toEqual([stored[49]])
  })
})

describe('scoped stores of a view key', () => {
  it('builds keys and legacy keys from the recorded owner, not from the key text', () => {
    // A directory with "/" in it and a session id: the owner says which is which.
    const owner = { directory: '/home/me/a/b', session: 'ses_1' }
    expect(viewKey(owner)).toBe('/home/me/a/b/ses_1')
    expect(viewKey({ directory: '/home/me/a/b' })).toBe('/home/me/a/b')
    expect(SCOPED_STORES.map((s) => legacyScopedKey(owner, s))).toEqual([
      '/home/me/a/b/prompt/ses_1.v2',
      '/home/me/a/b/terminal/ses_1.v1',
      '/home/me/a/b/file/ses_1.v1',
    ])
    expect(legacyScopedKey({ directory: '/w' }, SCOPED_STORES[0])).toBe('/w/prompt.v2')
  })
})
