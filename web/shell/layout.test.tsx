import { createRoot, createSignal } from 'solid-js'
import { createStore } from 'solid-js/store'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createLayout, layoutDefaults, SCROLL_WRITE_DELAY_MS, type LayoutValue } from './layout'

function mount(initial: Partial<LayoutValue> = {}, loaded = true) {
  const [store, setStore] = createStore<LayoutValue>({ ...layoutDefaults(), ...initial })
  const writes: string[] = []
  const removed: [string, string, string][] = []
  const [ready, setReady] = createSignal(loaded)
  let dispose!: () => void
  const layout = createRoot((d) => {
    dispose = d
    return createLayout({
      persisted: () => [
        store,
        ((...args: unknown[]) => {
          writes.push(String(args[0]))
          return (setStore as (...a: unknown[]) => void)(...args)
        }) as typeof setStore,
        ready,
      ],
      removeScopedStore: (owner, name, legacy) => removed.push([`${owner.directory}|${owner.session ?? ''}`, name, legacy]),
    })
  })
  return { layout, store, writes, removed, dispose, setReady }
}

describe('layout', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('reads defaults for absent parts and writes a whole part when one is absent', () => {
    const { layout, store, dispose } = mount({ review: null, session: null, explore: null, mobileSidebar: null })
    expect([layout.review.opened(), layout.review.diffStyle(), layout.session.width(), layout.explore.drawerHeight()]).toEqual([
      true,
      'split',
      600,
      300,
    ])
    layout.review.toggle()
    expect(store.review).toEqual({ opened: false, diffStyle: 'split' })
    layout.explore.resize(120)
    expect(store.explore).toEqual({ drawerHeight: 120, mapViewport: { center: [106.6297, 10.8231], zoom: 11 } })
    layout.mobileSidebar.toggle()
    expect(layout.mobileSidebar.opened()).toBe(true)
    dispose()
  })

  it('keeps tab records through the context and replaces them whole', () => {
    const { layout, store, dispose } = mount()
    const tabs = layout.tabs('/w/ses_1')
    tabs.open('review')
    expect(store.sessionTabs['/w/ses_1']).toEqual({ all: [], active: 'review' })
    tabs.open('a')
    tabs.open('map')
    expect(tabs.all()).toEqual(['map', 'a'])
    tabs.close('map')
    tabs.close('a')
    expect(store.sessionTabs['/w/ses_1']).toEqual({ all: [] })
    expect(tabs.active()).toBeUndefined()
    dispose()
  })

  it('writes a burst of scroll changes once, 250 ms after the last, and none for an unchanged position', () => {
    const { layout, store, writes, dispose } = mount()
    const view = layout.view('/w')
    for (let y = 1; y <= 10; y++) {
      view.setScroll('review', { x: 0, y })
      vi.advanceTimersByTime(20)
    }
    const before = writes.length
    vi.advanceTimersByTime(SCROLL_WRITE_DELAY_MS)
    expect(writes.length - before).toBe(1)
    expect(store.sessionView['/w'].scroll.review).toEqual({ x: 0, y: 10 })
    view.setScroll('review', { x: 0, y: 10 })
    expect(vi.getTimerCount()).toBe(0)
    dispose()
  })

  it('flushes pending positions at once when the page is hidden', () => {
    const { layout, store, dispose } = mount()
    layout.view('/w').setScroll('context', { x: 3, y: 4 })
    window.dispatchEvent(new Event('pagehide'))
    expect(store.sessionView['/w'].scroll.context).toEqual({ x: 3, y: 4 })
    dispose()
  })

  it('does not write an equal list of open review items', () => {
    const { layout, writes, dispose } = mount({ sessionView: { '/w': { scroll: {}, reviewOpen: ['a', 'b'] } } })
    const view = layout.view('/w')
    const before = writes.length
    view.review.setOpen(['a', 'b'])
    expect(writes.length).toBe(before)
    view.review.setOpen(['a'])
    expect(view.review.open()).toEqual(['a'])
    dispose()
  })

  it('prunes the 51st key with the stores of its recorded owner only, and never the active key', () => {
    // The stored keys, oldest last; the one to drop is a session of a directory whose name holds "/".
    const sessionView: LayoutValue['sessionView'] = {}
    for (let i = 0; i < 50; i++) sessionView[`/p/k${i}`] = { scroll: {} }
    sessionView['/home/a/b/ses_9'] = { scroll: {} }
    const viewOwners = { '/home/a/b/ses_9': { directory: '/home/a/b', session: 'ses_9' } }
    const { layout, store, dispose } = mount({ sessionView, viewOwners }, false)
    layout.tabs('/p/k0')
    expect(Object.keys(store.sessionView)).toHaveLength(51) // not before the value is loaded
    dispose()

    const loaded = mount({ sessionView, viewOwners })
    loaded.layout.tabs({ directory: '/p', session: 'k0' })
    expect(Object.keys(loaded.store.sessionView)).toHaveLength(50)
    expect(loaded.store.sessionView['/home/a/b/ses_9']).toBeUndefined()
    expect(loaded.removed).toEqual([
      ['/home/a/b|ses_9', 'prompt', '/home/a/b/prompt/ses_9.v2'],
      ['/home/a/b|ses_9', 'terminal', '/home/a/b/terminal/ses_9.v1'],
      ['/home/a/b|ses_9', 'file-view', '/home/a/b/file/ses_9.v1'],
    ])
    expect(loaded.store.viewOwners['/p/k0']).toEqual({ directory: '/p', session: 'k0' })
    loaded.dispose()

    // A key with no recorded owner loses its layout entries but no stores are guessed from its text.
    const unknown = mount({ sessionView: { ...sessionView }, viewOwners: {} })
    unknown.layout.view('/p/k3')
    expect(Object.keys(unknown.store.sessionView)).toHaveLength(50)
    expect(unknown.removed).toEqual([])
    unknown.dispose()
  })

  it('forgets recorded owners whose key holds nothing, unless the key was used in this run', () => {
    const viewOwners = {
      '/p/kept': { directory: '/p', session: 'kept' },
      '/p/tabbed': { directory: '/p', session: 'tabbed' },
      '/p/gone': { directory: '/p', session: 'gone' },
    }
    const { layout, store, dispose } = mount({
      sessionView: { '/p/kept': { scroll: {} } },
      sessionTabs: { '/p/tabbed': { all: [] } },
      viewOwners,
    })
    layout.tabs({ directory: '/p', session: 'new' })
    expect(Object.keys(store.viewOwners).sort()).toEqual(['/p/kept', '/p/new', '/p/tabbed'])
    dispose()
  })
})
