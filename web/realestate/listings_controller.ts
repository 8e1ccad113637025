// What the listings tab knows and does, apart from drawing it: the filter, the page shown, the
// selection, and the fetch, update and delete behind them. Fetches may overlap (pager clicks, a
// change event during a load); only the newest one's answer is shown, and it alone ends the loading
// state.
import { batch, createSignal } from 'solid-js'
import type { QuenraClient } from '../client/quenra_client'
import type { Listing, ListingChanges, ListingPage } from './types'

export interface ListingsFilter {
  category?: string
  status?: string
  district?: string
  location_type?: string
  minPrice?: number
  maxPrice?: number
  minArea?: number
  maxArea?: number
  limit: number
  offset: number
}

/** A filter handed to the tab from elsewhere (a tool card, a link). */
export type IncomingFilter = Partial<Pick<ListingsFilter, 'category' | 'district' | 'location_type' | 'minPrice' | 'maxPrice' | 'minArea' | 'maxArea'>>

export const initialFilter = (): ListingsFilter => ({ status: 'active', limit: 50, offset: 0 })

const FIELDS = ['category', 'status', 'district', 'location_type', 'minPrice', 'maxPrice', 'minArea', 'maxArea', 'limit', 'offset'] as const

/** The filter as the query of `zelvo.listings.list`, in the filter's own order; unset fields are left out by the client. */
export function listQuery(filter: ListingsFilter): Record<string, unknown> {
  return Object.fromEntries(FIELDS.map((key) => [key, filter[key]]))
}

export interface ListingsDeps {
  client: Pick<QuenraClient, 'zelvo'>
  /** Closes the dialog on show (the delete confirmation). */
  closeDialog: () => void
  /** The filter to start from; the listings tab's first page when absent. */
  initial?: ListingsFilter
}

export function createListingsController(deps: ListingsDeps) {
  const [filter, setFilter] = createSignal<ListingsFilter>(deps.initial ?? initialFilter())
  const [page, setPage] = createSignal<ListingPage>()
  const [loading, setLoading] = createSignal(false)
  const [selected, setSelected] = createSignal<Listing>()
  const [actionLoading, setActionLoading] = createSignal(false)
  let newest = 0

  /** The page that was shown, or undefined when this fetch failed or a newer one overtook it. */
  async function fetch(): Promise<ListingPage | undefined> {
    const ticket = ++newest
    setLoading(true)
    try {
      const result = await deps.client.zelvo.listings.list(listQuery(filter()))
      if (ticket !== newest) return undefined
      const body = result.data as ListingPage | undefined
      if (body && Array.isArray(body.data)) setPage(body)
      return body
    } catch (error) {
      if (ticket === newest) console.error('[SessionListingsTab] Listings could not be loaded:', error)
      return undefined
    } finally {
      if (ticket === newest) setLoading(false)
    }
  }

  /** A change on the server: load again and show the fresh record of the selected listing. */
  async function refresh() {
    const id = selected()?.id
    const fresh = await fetch()
    if (id === undefined || !fresh) return
    const found = fresh.data.find((listing) => listing.id === id)
    if (found) setSelected(found)
  }

  const change = (next: Partial<ListingsFilter>) => setFilter((current) => ({ ...current, ...next }))

  return {
    filter,
    page,
    loading,
    selected,
    actionLoading,
    fetch,
    refresh,
    setCategory: (category: string | undefined) => change({ category, offset: 0 }),
    setStatus: (status: string | undefined) => change({ status, offset: 0 }),
    previous: () => change({ offset: Math.max(0, filter().offset - filter().limit) }),
    next: () => change({ offset: filter().offset + filter().limit }),
    /** Takes a handed-over filter: its category when given, its ranges as they are, from page 1. */
    take(incoming: IncomingFilter) {
      setFilter((current) => ({
        ...current,
        category: incoming.category ?? current.category,
        district: incoming.district,
        location_type: incoming.location_type,
        minPrice: incoming.minPrice,
        maxPrice: incoming.maxPrice,
        minArea: incoming.minArea,
        maxArea: incoming.maxArea,
        offset: 0,
      }))
    },
    clearIncoming: () =>
      change({ district: undefined, location_type: undefined, minPrice: undefined, maxPrice: undefined, minArea: undefined, maxArea: undefined, offset: 0 }),
    select(listing: Listing) {
      setSelected((current) => (current?.id === listing.id ? undefined : listing))
    },
    clearSelection: () => setSelected(undefined),

    async update(changes: ListingChanges) {
      const current = selected()
      if (!current) return
      const result = await deps.client.zelvo.listings.update({ id: current.id, ...changes })
      const updated = result.data as Listing | undefined
      if (updated && typeof updated === 'object' && 'id' in updated) setSelected(updated)
      void fetch()
    },

    /** Rejects when the server refuses, so that the confirmation can say so; the row stays. */
    async remove() {
      const current = selected()
      if (!current) return
      setActionLoading(true)
      try {
        await deps.client.zelvo.listings.delete({ id: current.id })
        batch(() => {
          setSelected(undefined)
          deps.closeDialog()
        })
        void fetch()
      } finally {
        setActionLoading(false)
      }
    },
  }
}

export type ListingsController = ReturnType<typeof createListingsController>

/** Page numbers of the pager: [page, pages]. */
export function pagerText(filter: ListingsFilter, total: number): string {
  return `${Math.floor(filter.offset / filter.limit) + 1} / ${Math.ceil(total / filter.limit)}`
}
