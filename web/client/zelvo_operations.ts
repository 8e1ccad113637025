// The real-estate operation group of the server client: listings, search, customers and tag
// catalogues. It hangs on the same transport as every other group.
import { op, type OperationGroupSpec } from './operation_table'
import type { Client, ClientPage, Deleted, Listing, ListingPage, TagCatalog } from './zelvo_records'

const byId = { path: ['id'] } as const
const listingBody = ['code', 'price', 'ward', 'status', 'tags']
const clientBody = ['name', 'phone', 'status', 'readiness', 'tags']

export const realEstateOperations = {
  listings: {
    stats: op('GET', '/zelvo/listings/stats'),
    list: op<ListingPage>('GET', '/zelvo/listings', {
      query: [
        'status',
        'minPrice',
        'maxPrice',
        'ward',
        'category',
        'property_type',
        'location_type',
        'legal_status',
        'district',
        'minArea',
        'maxArea',
        'bedrooms',
        'search',
        'limit',
        'offset',
      ],
    }),
    create: op<Listing>('POST', '/zelvo/listings', { body: listingBody }),
    delete: op<Deleted>('DELETE', '/zelvo/listings/{id}', byId),
    get: op<Listing>('GET', '/zelvo/listings/{id}', byId),
    update: op<Listing>('PUT', '/zelvo/listings/{id}', { ...byId, body: listingBody }),
    query: op('POST', '/zelvo/listings/query', { body: ['sql'] }),
    import: op('POST', '/zelvo/listings/import', { body: ['path', 'replace'] }),
    importContent: op('POST', '/zelvo/listings/import-content', { body: ['content', 'filename', 'replace'] }),
    matches: op('GET', '/zelvo/listings/{id}/matches', byId),
  },
  search: {
    quick: op('GET', '/zelvo/search/quick', { query: ['q', 'limit'] }),
    listings: op<ListingPage>('GET', '/zelvo/search/listings', { query: ['q', 'category', 'minPrice', 'maxPrice', 'limit', 'offset'] }),
    clients: op<ClientPage>('GET', '/zelvo/search/clients', { query: ['q', 'readiness', 'status', 'limit', 'offset'] }),
    global: op('GET', '/zelvo/search', { query: ['q', 'types', 'limit', 'offset'] }),
  },
  clients: {
    matches: op('GET', '/zelvo/clients/{id}/matches', byId),
    stats: op('GET', '/zelvo/clients/stats'),
    hot: op('GET', '/zelvo/clients/hot'),
    list: op<ClientPage>('GET', '/zelvo/clients', {
      query: ['status', 'readiness', 'name', 'phone', 'source_channel', 'minBudget', 'maxBudget', 'search', 'limit', 'offset'],
    }),
    create: op<Client>('POST', '/zelvo/clients', { body: clientBody }),
    delete: op<Deleted>('DELETE', '/zelvo/clients/{id}', byId),
    get: op<Client>('GET', '/zelvo/clients/{id}', byId),
    update: op<Client>('PUT', '/zelvo/clients/{id}', { ...byId, body: clientBody }),
    addInteraction: op<Client>('POST', '/zelvo/clients/{id}/interactions', {
      ...byId,
      body: ['date', 'type', 'notes', 'summary', 'insights', 'listing_codes'],
    }),
  },
  tags: {
    listings: op<TagCatalog>('GET', '/zelvo/tags/listings'),
    clients: op<TagCatalog>('GET', '/zelvo/tags/clients'),
  },
} as const satisfies OperationGroupSpec
