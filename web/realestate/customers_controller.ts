// What the customers tab knows and does, apart from drawing it: every customer of the working
// directory, the two in-page filters, the selection, and the fetch, update and delete behind them.
// Fetches may overlap (a change event during a load, "Làm mới"); only the newest one's answer is
// shown, and it alone ends the loading state.
import { createMemo, createSignal } from 'solid-js'
import type { QuenraClient } from '../client/quenra_client'
import { createRecordSelection } from './record_selection'
import type { Client, ClientChanges, ClientPage } from './types'

/** Customers asked for per request; the server's own default page is smaller and would hide the rest. */
export const CLIENT_PAGE_SIZE = 1000
/** A server that keeps answering pages without ever running dry is not followed further. */
const MAX_PAGES = 1000

export interface CustomersDeps {
  client: Pick<QuenraClient, 'zelvo'>
  /** Closes the dialog on show (the delete confirmation). */
  closeDialog: () => void
}

/**
 * Every customer, page by page: until a page comes back empty or adds nobody new (a server that
 * ignores the offset), or, when the server says how many there are, until that many were read.
 */
export async function fetchAllClients(client: Pick<QuenraClient, 'zelvo'>): Promise<Client[]> {
  const all: Client[] = []
  const seen = new Set<unknown>()
  let offset = 0
  for (let page = 0; page < MAX_PAGES; page++) {
    const result = await client.zelvo.clients.list({ limit: CLIENT_PAGE_SIZE, offset })
    const body: Partial<ClientPage> = result.data ?? {}
    const rows = Array.isArray(body.data) ? body.data : []
    let added = 0
    for (const row of rows) {
      if (seen.has(row.id)) continue
      seen.add(row.id)
      all.push(row)
      added++
    }
    if (rows.length === 0 || added === 0) break
    offset += rows.length
    if (typeof body.total === 'number' && offset >= body.total) break
  }
  return all
}

export function matchesFilters(client: Client, status: string, readiness: string): boolean {
  return (status === 'all' || client.status === status) && (readiness === 'all' || client.readiness === readiness)
}

export function createCustomersController(deps: CustomersDeps) {
  const [clients, setClients] = createSignal<Client[]>([])
  const [statusFilter, setStatusFilter] = createSignal('all')
  const [readinessFilter, setReadinessFilter] = createSignal('all')
  const [loading, setLoading] = createSignal(false)
  const shown = createMemo(() => {
    const status = statusFilter()
    const readiness = readinessFilter()
    return clients().filter((client) => matchesFilters(client, status, readiness))
  })
  let newest = 0

  /** The list that was shown, or undefined when this fetch failed or a newer one overtook it. */
  async function fetch(): Promise<Client[] | undefined> {
    const ticket = ++newest
    setLoading(true)
    try {
      const all = await fetchAllClients(deps.client)
      if (ticket !== newest) return undefined
      setClients(all)
      return all
    } catch (error) {
      if (ticket === newest) console.error('[SessionCustomersTab] Customers could not be loaded:', error)
      return undefined
    } finally {
      if (ticket === newest) setLoading(false)
    }
  }

  const selection = createRecordSelection<Client, ClientChanges>({
    load: fetch,
    update: (id, changes) => deps.client.zelvo.clients.update({ id, ...changes }),
    remove: (id) => deps.client.zelvo.clients.delete({ id }),
    closeDialog: deps.closeDialog,
  })

  return { ...selection, clients, shown, statusFilter, readinessFilter, setStatusFilter, setReadinessFilter, loading, fetch }
}

export type CustomersController = ReturnType<typeof createCustomersController>
