// The `Layout` context: sidebar, panels, tabs and scroll positions of every view, kept as one
// persisted value. Where that value lives, and how a dropped view's own stores are removed, is
// handed in by the page's composition, which knows the store layer.
import { batch, createEffect, createMemo, onCleanup, onMount, type Accessor } from 'solid-js'
import { produce, type SetStoreFunction } from 'solid-js/store'
import { defineContext } from './define_context'
import {
  closeTab,
  legacyScopedKey,
  moveTab,
  openTab,
  orphanOwnerKeys,
  sameArray,
  SCOPED_STORES,
  viewKey,
  viewKeysToDrop,
  type SessionTabs,
  type ViewKeyOwner,
} from './layout_tabs'

export interface ScrollPosition {
  x: number
  y: number
}

export interface ViewRecord {
  scroll: Record<string, ScrollPosition>
  reviewOpen?: string[]
}

export interface MapViewport {
  /** Longitude, latitude. */
  center: [number, number]
  zoom: number
}

/** How the review draws a file's changes: in one column, or before and after side by side. */
export type DiffStyle = 'unified' | 'split'

export interface LayoutValue {
  sidebar: { opened: boolean; width: number }
  terminal: { opened: boolean; height: number }
  review: { opened: boolean; diffStyle: DiffStyle } | null
  session: { width: number } | null
  mobileSidebar: { opened: boolean } | null
  explore: { drawerHeight: number; mapViewport: MapViewport } | null
  sessionTabs: Record<string, SessionTabs>
  sessionView: Record<string, ViewRecord>
  /**
   * The directory and session of each view key, recorded when the key is used, so that pruning a
   * key removes that view's own stores and never reads a directory out of the key's text.
   */
  viewOwners: Record<string, ViewKeyOwner>
}

/** Where a map opens before the user has moved one: over Ho Chi Minh City. */
export const defaultMapViewport = (): MapViewport => ({ center: [106.6297, 10.8231], zoom: 11 })

const REVIEW_DEFAULT: NonNullable<LayoutValue['review']> = { opened: true, diffStyle: 'split' }
const SESSION_DEFAULT = { width: 600 }
const EXPLORE_DEFAULT = (): NonNullable<LayoutValue['explore']> => ({ drawerHeight: 300, mapViewport: defaultMapViewport() })

export const layoutDefaults = (): LayoutValue => ({
  sidebar: { opened: false, width: 280 },
  terminal: { opened: false, height: 280 },
  review: { ...REVIEW_DEFAULT },
  session: { ...SESSION_DEFAULT },
  mobileSidebar: { opened: false },
  explore: EXPLORE_DEFAULT(),
  sessionTabs: {},
  sessionView: {},
  viewOwners: {},
})

export const SCROLL_WRITE_DELAY_MS = 250

/** A view is named by its key text, or by its directory and session (which also records the owner). */
export type ViewRef = string | ViewKeyOwner

export interface LayoutProjects<Item = unknown> {
  list: Accessor<Item[]>
  open(directory: string): void
  close(worktree: string): void
  expand(worktree: string): void
  collapse(worktree: string): void
  move(worktree: string, index: number): void
}

export interface LayoutDeps {
  /** The persisted value (deep-merged over `layoutDefaults()`), its setter and readiness. */
  persisted: () => [LayoutValue, SetStoreFunction<LayoutValue>, Accessor<boolean>]
  /** Removes one scoped store of a view: by its name for the view's directory/session, and its legacy key. */
  removeScopedStore: (owner: ViewKeyOwner, name: string, legacyKey: string) => void
  projects?: () => LayoutProjects
  now?: () => number
}

export function createLayout(deps: LayoutDeps) {
  const [store, setStore, ready] = deps.persisted()
  const now = deps.now ?? Date.now
  const stamps = new Map<string, number>()
  let activeKey: string | undefined
  let pruned = false

  const scrollCache = new Map<string, Record<string, ScrollPosition>>()
  const dirty = new Set<string>()
  const timers = new Map<string, ReturnType<typeof setTimeout>>()

  function prune(protect: string | undefined) {
    const stored = { views: Object.keys(store.sessionView), tabs: Object.keys(store.sessionTabs) }
    const drop = viewKeysToDrop(stored, stamps, protect)
    const orphans = orphanOwnerKeys(Object.keys(store.viewOwners ?? {}), stored, stamps)
    if (drop.length === 0 && orphans.length === 0) return
    const owners = drop.map((key) => store.viewOwners?.[key])
    batch(() => {
      setStore(
        produce((value) => {
          for (const key of drop) {
            delete value.sessionView[key]
            delete value.sessionTabs[key]
            if (value.viewOwners) delete value.viewOwners[key]
          }
          for (const key of orphans) if (value.viewOwners) delete value.viewOwners[key]
        }),
      )
      dropScroll(drop)
      drop.forEach((key) => stamps.delete(key))
    })
    for (const owner of owners) {
      // A key stored before owners were recorded keeps its stores: guessing its directory could hit another's.
      if (!owner) continue
      for (const scoped of SCOPED_STORES) deps.removeScopedStore(owner, scoped.name, legacyScopedKey(owner, scoped))
    }
  }

  function access(ref: ViewRef): string {
    const key = typeof ref === 'string' ? ref : viewKey(ref)
    if (typeof ref !== 'string' && !sameOwner(store.viewOwners?.[key], ref)) {
      setStore('viewOwners', key, ref.session === undefined ? { directory: ref.directory } : { ...ref })
    }
    activeKey = key
    stamps.set(key, now())
    if (ready() && !pruned) {
      pruned = true
      prune(key)
    }
    return key
  }

  createEffect(() => {
    if (ready() && !pruned && activeKey) {
      pruned = true
      prune(activeKey)
    }
  })

  // Scroll positions: kept in memory, written 250 ms after a key's last change.
  function seed(key: string) {
    if (scrollCache.has(key)) return
    const stored = store.sessionView[key]?.scroll ?? {}
    const copy: Record<string, ScrollPosition> = {}
    for (const [panel, position] of Object.entries(stored)) if (position) copy[panel] = { x: position.x, y: position.y }
    scrollCache.set(key, copy)
  }

  function flush(key: string) {
    clearTimeout(timers.get(key))
    timers.delete(key)
    if (!dirty.delete(key)) return
    const cached = { ...scrollCache.get(key) }
    if (!store.sessionView[key]) setStore('sessionView', key, { scroll: cached })
    else setStore('sessionView', key, 'scroll', (scroll) => ({ ...scroll, ...cached }))
    prune(activeKey ?? key)
  }

  function flushAll() {
    batch(() => [...dirty].forEach(flush))
  }

  function dropScroll(keys: string[]) {
    for (const key of keys) {
      clearTimeout(timers.get(key))
      timers.delete(key)
      dirty.delete(key)
      scrollCache.delete(key)
    }
  }

  function setScroll(key: string, panel: string, position: ScrollPosition) {
    seed(key)
    const cache = scrollCache.get(key)!
    const previous = cache[panel]
    if (previous && previous.x === position.x && previous.y === position.y) return
    cache[panel] = { x: position.x, y: position.y }
    dirty.add(key)
    clearTimeout(timers.get(key))
    timers.set(
      key,
      setTimeout(() => flush(key), SCROLL_WRITE_DELAY_MS),
    )
  }

  const onHide = () => flushAll()
  const onVisibility = () => document.visibilityState === 'hidden' && flushAll()
  onMount(() => {
    window.addEventListener('pagehide', onHide)
    document.addEventListener('visibilitychange', onVisibility)
  })
  onCleanup(() => {
    window.removeEventListener('pagehide', onHide)
    document.removeEventListener('visibilitychange', onVisibility)
    dropScroll([...timers.keys()])
  })

  const review = () => store.review ?? REVIEW_DEFAULT
  const writeReview = (change: Partial<typeof REVIEW_DEFAULT>) => setStore('review', { ...(store.review ?? REVIEW_DEFAULT), ...change })
  const explore = () => store.explore ?? EXPLORE_DEFAULT()
  const writeExplore = (change: Partial<NonNullable<LayoutValue['explore']>>) =>
    setStore('explore', { ...(store.explore ?? EXPLORE_DEFAULT()), ...change })

  // Replaced whole: a store setter would merge, and keep an `active` that the change removed.
  const setTabs = (key: string, next: SessionTabs | undefined) => {
    if (next) setStore(produce((value) => void (value.sessionTabs[key] = { ...next, all: [...next.all] })))
  }

  const projects = deps.projects?.()

  return {
    ready,
    sidebar: {
      opened: () => store.sidebar.opened,
      width: () => store.sidebar.width,
      open: () => setStore('sidebar', 'opened', true),
      close: () => setStore('sidebar', 'opened', false),
      toggle: () => setStore('sidebar', 'opened', (open) => !open),
      resize: (width: number) => setStore('sidebar', 'width', width),
    },
    terminal: {
      opened: () => store.terminal.opened,
      height: () => store.terminal.height,
      open: () => setStore('terminal', 'opened', true),
      close: () => setStore('terminal', 'opened', false),
      toggle: () => setStore('terminal', 'opened', (open) => !open),
      resize: (height: number) => setStore('terminal', 'height', height),
    },
    review: {
      opened: () => review().opened,
      diffStyle: () => review().diffStyle,
      open: () => writeReview({ opened: true }),
      close: () => writeReview({ opened: false }),
      // An absent part toggles from the written default's flip, i.e. to closed.
      toggle: () => writeReview({ opened: !review().opened }),
      setDiffStyle: (diffStyle: DiffStyle) => writeReview({ diffStyle }),
    },
    session: {
      width: () => store.session?.width ?? SESSION_DEFAULT.width,
      resize: (width: number) => setStore('session', { width }),
    },
    mobileSidebar: {
      opened: () => store.mobileSidebar?.opened ?? false,
      show: () => setStore('mobileSidebar', { opened: true }),
      hide: () => setStore('mobileSidebar', { opened: false }),
      toggle: () => setStore('mobileSidebar', { opened: !(store.mobileSidebar?.opened ?? false) }),
    },
    explore: {
      drawerHeight: () => explore().drawerHeight,
      resize: (drawerHeight: number) => writeExplore({ drawerHeight }),
      mapViewport: () => explore().mapViewport,
      setMapViewport: (mapViewport: MapViewport) => writeExplore({ mapViewport }),
    },
    view(ref: ViewRef) {
      const key = access(ref)
      seed(key)
      return {
        scroll: (panel: string) => scrollCache.get(key)?.[panel] ?? store.sessionView[key]?.scroll?.[panel],
        setScroll: (panel: string, position: ScrollPosition) => setScroll(key, panel, position),
        review: {
          open: () => store.sessionView[key]?.reviewOpen,
          setOpen(list: string[]) {
            const current = store.sessionView[key]
            if (!current) return setStore('sessionView', key, { scroll: {}, reviewOpen: [...list] })
            if (!sameArray(current.reviewOpen, list)) setStore('sessionView', key, 'reviewOpen', [...list])
          },
        },
      }
    },
    tabs(ref: ViewRef) {
      const key = access(ref)
      const record = createMemo(() => store.sessionTabs[key] ?? { all: [] })
      return {
        tabs: record,
        all: () => record().all,
        active: () => record().active,
        setActive: (id: string | undefined) => setTabs(key, { all: store.sessionTabs[key]?.all ?? [], active: id }),
        setAll: (all: string[]) => setTabs(key, { ...(store.sessionTabs[key] ?? {}), all }),
        open: (id: string) => setTabs(key, openTab(store.sessionTabs[key], id)),
        close: (id: string) => batch(() => setTabs(key, closeTab(store.sessionTabs[key], id))),
        move: (id: string, index: number) => setTabs(key, moveTab(store.sessionTabs[key], id, index)),
      }
    },
    projects,
    /** Writes every pending scroll position now. */
    flushScroll: flushAll,
  }
}

function sameOwner(a: ViewKeyOwner | undefined, b: ViewKeyOwner) {
  return a !== undefined && a.directory === b.directory && a.session === b.session
}

export type Layout = ReturnType<typeof createLayout>

const LayoutContext = defineContext({ name: 'Layout', init: (props: LayoutDeps) => createLayout(props) })
export const LayoutProvider = LayoutContext.provider
export const useLayout = LayoutContext.use
