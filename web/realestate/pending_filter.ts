// The one shared slot through which a filter is handed to the listings tab. The tab takes what
// it holds and clears it.
import BigNumber from 'bignumber.js'
import { createRoot, createSignal } from 'solid-js'
import { categoryBadge } from './labels'
import type { IncomingFilter } from './listings_controller'

const [pendingListingsFilter, setPendingListingsFilter] = createRoot(() => createSignal<IncomingFilter | undefined>())

export { pendingListingsFilter, setPendingListingsFilter }

/** The chip's text ("Bán, Quận 7, < 5 tỷ, > 60m²"), or empty when nothing it names was given. */
export function incomingSummary(incoming: IncomingFilter): string {
  const parts: string[] = []
  if (incoming.category !== undefined) parts.push(categoryBadge(incoming.category).label)
  if (incoming.district) parts.push(incoming.district)
  if (incoming.maxPrice !== undefined) parts.push(`< ${new BigNumber(incoming.maxPrice).div(1_000_000_000).toString()} tỷ`)
  if (incoming.minArea !== undefined) parts.push(`> ${incoming.minArea}m²`)
  return parts.join(', ')
}

const numberParam = (value: string | null) => {
  if (value === null || value.trim() === '') return undefined
  const n = Number(value)
  return Number.isFinite(n) ? n : undefined
}

/** A filter from a link's query: category, district, location_type, minPrice, maxPrice, minArea, maxArea. */
export function filterFromQuery(query: URLSearchParams): IncomingFilter | undefined {
  const incoming: IncomingFilter = {}
  const category = query.get('category')
  if (category === 'sale' || category === 'rent') incoming.category = category
  for (const key of ['district', 'location_type'] as const) {
    const value = query.get(key)
    if (value) incoming[key] = value
  }
  for (const key of ['minPrice', 'maxPrice', 'minArea', 'maxArea'] as const) {
    const value = numberParam(query.get(key))
    if (value !== undefined) incoming[key] = value
  }
  return Object.keys(incoming).length > 0 ? incoming : undefined
}
