// Side-panel tab lists and view-key pruning of the layout, as plain functions over stored records.

export interface SessionTabs {
  all: string[]
  active?: string
}

/** Tabs that always open at the front of the list. */
const FRONT_TABS = new Set(['context', 'listings', 'customers', 'map', 'explore'])

export function sameArray<T>(a: readonly T[] | undefined, b: readonly T[] | undefined): boolean {
  if (a === b) return true
  if (!a || !b || a.length !== b.length) return false
  return a.every((item, i) => item === b[i])
}

export function openTab(tabs: SessionTabs | undefined, id: string): SessionTabs {
  const all = tabs?.all ?? []
  // The review tab is only ever activated; it never joins the list.
  if (id === 'review') return { all, active: 'review' }
  if (FRONT_TABS.has(id)) return { all: [id, ...all.filter((t) => t !== id)], active: id }
  return { all: all.includes(id) ? all : [...all, id], active: id }
}

export function closeTab(tabs: SessionTabs | undefined, id: string): SessionTabs | undefined {
  if (!tabs) return undefined
  const all = tabs.all.filter((t) => t !== id)
  if (tabs.active !== id) return { ...tabs, all }
  const index = tabs.all.indexOf(id)
  const active = index > 0 ? tabs.all[index - 1] : all[0]
  return active === undefined ? { all } : { all, active }
}

export function moveTab(tabs: SessionTabs | undefined, id: string, index: number): SessionTabs | undefined {
  if (!tabs || !tabs.all.includes(id)) return tabs
  const all = tabs.all.filter((t) => t !== id)
  all.splice(Math.max(0, index), 0, id)
  return { ...tabs, all }
}

export const MAX_VIEW_KEYS = 50

/**
 * The view keys to drop so that at most 50 stay: keys ordered newest first by their stamp of this
 * run (the protected key newest of all, keys not used in this run oldest), ties in stored order.
 */
export function viewKeysToDrop(
  storedKeys: { views: readonly string[]; tabs: readonly string[] },
  stamps: ReadonlyMap<string, number>,
  protect: string | undefined,
  max = MAX_VIEW_KEYS,
): string[] {
  if (!protect) return []
  const keys = [...storedKeys.views]
  const seen = new Set(keys)
  for (const key of storedKeys.tabs) if (!seen.has(key)) (seen.add(key), keys.push(key))
  if (keys.length <= max) return []
  const stamp = (key: string) => (key === protect ? Infinity : (stamps.get(key) ?? 0))
  // Array.prototype.sort is stable, so equal stamps keep the collected order.
  return [...keys].sort((a, b) => stamp(b) - stamp(a)).slice(max)
}

/**
 * Recorded owners that belong to no stored view key and were not used in this run: nothing will
 * ever prune them with their key, so they go on their own.
 */
export function orphanOwnerKeys(
  ownerKeys: readonly string[],
  storedKeys: { views: readonly string[]; tabs: readonly string[] },
  stamps: ReadonlyMap<string, number>,
): string[] {
  const stored = new Set([...storedKeys.views, ...storedKeys.tabs])
  return ownerKeys.filter((key) => !stored.has(key) && !stamps.has(key))
}

/** Where a view key's data lives: its directory and, for a session view, the session. */
export interface ViewKeyOwner {
  directory: string
  session?: string
}

export const SCOPED_STORES = [
  { name: 'prompt', legacyName: 'prompt', legacyVersion: 'v2' },
  { name: 'terminal', legacyName: 'terminal', legacyVersion: 'v1' },
  { name: 'file-view', legacyName: 'file', legacyVersion: 'v1' },
] as const

/** The legacy key of a scoped store, kept in the default store file. */
export function legacyScopedKey(owner: ViewKeyOwner, store: (typeof SCOPED_STORES)[number]): string {
  const session = owner.session === undefined ? '' : `/${owner.session}`
  return `${owner.directory}/${store.legacyName}${session}.${store.legacyVersion}`
}

/** The view key of a directory view, or of a session view inside it. */
export function viewKey(owner: ViewKeyOwner): string {
  return owner.session === undefined ? owner.directory : `${owner.directory}/${owner.session}`
}
