// The one shared slot through which a filter is handed to the listings tab. Nothing in the page
// fills it; the tab takes what it holds and clears it.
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
