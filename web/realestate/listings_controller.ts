// What the listings tab knows and does, apart from drawing it: the filter, the page shown, the
// selection, and the fetch, update and delete behind them. Fetches may overlap (pager clicks, a
// change event during a load); only the newest one's answer is shown, and it alone ends the loading
// state.
import { createSignal } from 'solid-js'
import type { QuenraClient } from '../client/quenra_client'
import { createRecordSelection } from './record_selection'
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
export type IncomingFilter = Partial<
  Pick<ListingsFilter, 'category' | 'district' | 'location_type' | 'minPrice' | 'maxPrice' | 'minArea' | 'maxArea'>
>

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
  let newest = 0

  /** The page that was shown, or undefined when this fetch failed or a newer one overtook it. */
  async function fetch(): Promise<ListingPage | undefined> {
    const ticket = ++newest
    setLoading(true)
    try {
      const result = await deps.client.zelvo.listings.list(listQuery(filter()))
      if (ticket !== newest) return undefined
      const body = result.data
      if (body && Array.isArray(body.data)) setPage(body)
      return body
    } catch (error) {
      if (ticket === newest) console.error('[SessionListingsTab] Listings could not be loaded:', error)
      return undefined
    } finally {
      if (ticket === newest) setLoading(false)
    }
  }

  const selection = createRecordSelection<Listing, ListingChanges>({
    load: async () => (await fetch())?.data,
    update: (id, changes) => deps.client.zelvo.listings.update({ id, ...changes }),
    remove: (id) => deps.client.zelvo.listings.delete({ id }),
    closeDialog: deps.closeDialog,
  })

  const change = (next: Partial<ListingsFilter>) => setFilter((current) => ({ ...current, ...next }))

  return {
    ...selection,
    filter,
    page,
    loading,
    fetch,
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
      change({
        district: undefined,
        location_type: undefined,
        minPrice: undefined,
        maxPrice: undefined,
        minArea: undefined,
        maxArea: undefined,
        offset: 0,
      }),
  }
}

export type ListingsController = ReturnType<typeof createListingsController>

/** Page numbers of the pager: [page, pages]. */
export function pagerText(filter: ListingsFilter, total: number): string {
  return `${Math.floor(filter.offset / filter.limit) + 1} / ${Math.ceil(total / filter.limit)}`
}
