// What the explore tab shows of a page of listings: which have a place on the map, as markers, and
// how the drawer's height follows the handle.
import type { Listing } from '../types'
import type { MapMarker } from './map_markers'

/** The explore tab's query: the first 100 active listings, of one category or all. */
export const exploreFilter = (category?: string) => ({ category, status: 'active', limit: 100, offset: 0 })

/** Numbers of latitude and longitude inside Vietnam's box. */
export function hasCoordinates(listing: Listing): boolean {
  const { lat, lon } = listing.tags ?? {}
  return typeof lat === 'number' && typeof lon === 'number' && lat >= 8 && lat <= 24 && lon >= 102 && lon <= 115
}

export function listingMarkers(listings: readonly Listing[]): MapMarker[] {
  return listings.filter(hasCoordinates).map((l) => ({
    id: String(l.id),
    lat: l.tags.lat as number,
    lon: l.tags.lon as number,
    price: l.price,
    title: l.code,
  }))
}

export const DRAWER_DEFAULT_HEIGHT = 300
/** Heights up to this show the handle and header only. */
export const DRAWER_COMPACT_HEIGHT = 70
/** A drag released below this collapses the drawer. */
export const DRAWER_COLLAPSE_THRESHOLD = 50
/** The drawer's room above the list: handle, grab bar and header. */
export const DRAWER_CHROME = 70

/** The tallest the drawer may be: 85 % of the tab, or 500 px when there is no tab to measure. */
export function drawerMaxHeight(tabHeight: number | undefined): number {
  return tabHeight === undefined ? 500 : tabHeight * 0.85
}

/** The height the reopen button restores. */
export function reopenHeight(lastVisible: number): number {
  return lastVisible > 0 ? lastVisible : DRAWER_DEFAULT_HEIGHT
}
