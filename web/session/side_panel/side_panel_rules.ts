// Which side-panel tab shows and which ones the bar lists: plain functions over the stored tab list
// of a session key, so the rules can be read and tested apart from the panel.
import type { SessionTabs } from '../../shell/layout_tabs'

/** The tabs that open at the front of the list; every other id in the list is a file tab. */
export const FIXED_TABS = ['context', 'listings', 'customers', 'map', 'explore'] as const
export type FixedTab = (typeof FIXED_TABS)[number]

/** The real-estate tabs, in the order of the bar's open buttons. */
export const REAL_ESTATE_TABS = ['listings', 'customers', 'map', 'explore'] as const
export type RealEstateTab = (typeof REAL_ESTATE_TABS)[number]

/**
 * Whether the element lies in a real-estate tab's own part of the page: its button in the bar or its
 * body. Both carry the tab's id as `data-tab`.
 */
export function withinTab(element: Element, tab: RealEstateTab): boolean {
  return element.closest(`[data-tab="${tab}"]`) !== null
}

const fixed = new Set<string>(FIXED_TABS)
export const isFixedTab = (id: string): id is FixedTab => fixed.has(id)

/** The tab is the active one or in the list. */
export function isPresent(tabs: SessionTabs, id: FixedTab): boolean {
  return tabs.active === id || tabs.all.includes(id)
}

export function fileTabs(tabs: SessionTabs): string[] {
  return tabs.all.filter((id) => !isFixedTab(id))
}

/**
 * The tab shown: the stored active one; else the review when the session has changes; else the
 * first file tab; else the first present of context, listings, customers and map; else the review.
 */
export function effectiveActiveTab(tabs: SessionTabs, hasDiffs: boolean): string {
  if (tabs.active) return tabs.active
  if (hasDiffs) return 'review'
  const file = fileTabs(tabs)[0]
  if (file !== undefined) return file
  const fixedTab = (['context', 'listings', 'customers', 'map'] as const).find((id) => isPresent(tabs, id))
  return fixedTab ?? 'review'
}

/**
 * The list with `file://` ids rewritten by `normalize` (other ids stay) and duplicates dropped (the first kept); the
 * same array when nothing changed, so the caller writes only a real change.
 */
export function normalizedTabs(all: readonly string[], normalize: (id: string) => string): readonly string[] {
  const seen = new Set<string>()
  const out: string[] = []
  for (const id of all) {
    const next = id.startsWith('file://') ? normalize(id) : id
    if (seen.has(next)) continue
    seen.add(next)
    out.push(next)
  }
  return out.length === all.length && out.every((id, i) => id === all[i]) ? all : out
}

/** What the default-tab rule stores when nothing is active yet: the effective tab, or nothing. */
export function defaultActiveTab(tabs: SessionTabs, hasDiffs: boolean): string | undefined {
  if (tabs.active) return undefined
  if (hasDiffs || fileTabs(tabs).length > 0 || isPresent(tabs, 'context')) return effectiveActiveTab(tabs, hasDiffs)
  return undefined
}

/** A panel opened on an empty list without changes shows the listings. */
export function opensListings(tabs: SessionTabs, hasDiffs: boolean): boolean {
  return !hasDiffs && tabs.all.length === 0 && !FIXED_TABS.some((id) => isPresent(tabs, id))
}

/** Only "listings" and "customers" may be opened from the page's address. */
export function tabFromQuery(value: string | null | undefined): 'listings' | 'customers' | undefined {
  return value === 'listings' || value === 'customers' ? value : undefined
}
