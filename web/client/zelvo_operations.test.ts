// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { makeServerClient } from './make_server_client'
import type { QuenraClient } from './quenra_client'
import { realEstateOperations } from './zelvo_operations'

async function send(call: (c: QuenraClient) => Promise<unknown>) {
  const sent: Request[] = []
  const fetch = vi.fn(async (request: Request) => {
    sent.push(request)
    return Response.json({})
  })
  await call(makeServerClient({ baseUrl: 'http://127.0.0.1:4096', fetch, directory: '/home/an/nhà' }))
  const request = sent[0]
  return {
    method: request.method,
    url: request.url.replace('http://127.0.0.1:4096', ''),
    body: await request.text(),
    contentType: request.headers.get('content-type'),
    directory: request.headers.get('x-quenra-directory'),
  }
}

type Case = [string, (c: QuenraClient) => Promise<unknown>, string, string, unknown]

// Every operation with its declared keys, plus one key it does not declare (dropped).
const cases: Case[] = [
  ['listings.stats', (c) => c.zelvo.listings.stats({ id: 1 }), 'GET', '/zelvo/listings/stats', undefined],
  [
    'listings.list',
    (c) =>
      c.zelvo.listings.list({
        status: 'active',
        minPrice: 1,
        maxPrice: 2,
        ward: 'Tân Phong',
        category: 'sale',
        property_type: 'house',
        location_type: 'mat_tien',
        legal_status: 'so_hong',
        district: 'Quận 7',
        minArea: 3,
        maxArea: 4,
        bedrooms: 2,
        search: 'q 7',
        limit: 50,
        offset: 100,
        id: 9,
      }),
    'GET',
    '/zelvo/listings?status=active&minPrice=1&maxPrice=2&ward=T%C3%A2n%20Phong&category=sale&property_type=house&location_type=mat_tien&legal_status=so_hong&district=Qu%E1%BA%ADn%207&minArea=3&maxArea=4&bedrooms=2&search=q%207&limit=50&offset=100',
    undefined,
  ],
  [
    'listings.create',
    (c) => c.zelvo.listings.create({ code: 'A', price: 1, ward: 'W', status: 's', tags: { a: 1 }, id: 3 }),
    'POST',
    '/zelvo/listings',
    { code: 'A', price: 1, ward: 'W', status: 's', tags: { a: 1 } },
  ],
  ['listings.delete', (c) => c.zelvo.listings.delete({ id: 'a/b' }), 'DELETE', '/zelvo/listings/a%2Fb', undefined],
  ['listings.get', (c) => c.zelvo.listings.get({ id: 7 }), 'GET', '/zelvo/listings/7', undefined],
  [
    'listings.update',
    (c) => c.zelvo.listings.update({ id: 'x y', price: 2500000000, status: 'sold', tags: { area: 5 } }),
    'PUT',
    '/zelvo/listings/x%20y',
    { price: 2500000000, status: 'sold', tags: { area: 5 } },
  ],
  ['listings.query', (c) => c.zelvo.listings.query({ sql: 'select 1' }), 'POST', '/zelvo/listings/query', { sql: 'select 1' }],
  [
    'listings.import',
    (c) => c.zelvo.listings.import({ path: 'a.csv', replace: true }),
    'POST',
    '/zelvo/listings/import',
    { path: 'a.csv', replace: true },
  ],
  [
    'listings.importContent',
    (c) => c.zelvo.listings.importContent({ content: 'x', filename: 'a.csv', replace: false }),
    'POST',
    '/zelvo/listings/import-content',
    { content: 'x', filename: 'a.csv', replace: false },
  ],
  ['listings.matches', (c) => c.zelvo.listings.matches({ id: 4 }), 'GET', '/zelvo/listings/4/matches', undefined],
  ['search.quick', (c) => c.zelvo.search.quick({ q: 'quận', limit: 5 }), 'GET', '/zelvo/search/quick?q=qu%E1%BA%ADn&limit=5', undefined],
  [
    'search.listings',
    (c) => c.zelvo.search.listings({ q: 'a', category: 'rent', minPrice: 1, maxPrice: 2, limit: 3, offset: 4 }),
    'GET',
    '/zelvo/search/listings?q=a&category=rent&minPrice=1&maxPrice=2&limit=3&offset=4',
    undefined,
  ],
  [
    'search.clients',
    (c) => c.zelvo.search.clients({ q: 'a', readiness: 'hot', status: 'new', limit: 3, offset: 4 }),
    'GET',
    '/zelvo/search/clients?q=a&readiness=hot&status=new&limit=3&offset=4',
    undefined,
  ],
  [
    'search.global',
    (c) => c.zelvo.search.global({ q: 'a', types: ['listings', 'clients'], limit: 3, offset: 0 }),
    'GET',
    '/zelvo/search?q=a&types=listings&types=clients&limit=3&offset=0',
    undefined,
  ],
  ['clients.matches', (c) => c.zelvo.clients.matches({ id: 5 }), 'GET', '/zelvo/clients/5/matches', undefined],
  ['clients.stats', (c) => c.zelvo.clients.stats(), 'GET', '/zelvo/clients/stats', undefined],
  ['clients.hot', (c) => c.zelvo.clients.hot(), 'GET', '/zelvo/clients/hot', undefined],
  [
    'clients.list',
    (c) =>
      c.zelvo.clients.list({
        status: 'new',
        readiness: 'hot',
        name: 'An',
        phone: '09',
        source_channel: 'zalo',
        minBudget: 1,
        maxBudget: 2,
        search: 's',
        limit: 1,
        offset: 2,
      }),
    'GET',
    '/zelvo/clients?status=new&readiness=hot&name=An&phone=09&source_channel=zalo&minBudget=1&maxBudget=2&search=s&limit=1&offset=2',
    undefined,
  ],
  [
    'clients.create',
    (c) => c.zelvo.clients.create({ name: 'An', phone: '09', status: 'new', readiness: 'cold', tags: {} }),
    'POST',
    '/zelvo/clients',
    { name: 'An', phone: '09', status: 'new', readiness: 'cold', tags: {} },
  ],
  ['clients.delete', (c) => c.zelvo.clients.delete({ id: 6 }), 'DELETE', '/zelvo/clients/6', undefined],
  ['clients.get', (c) => c.zelvo.clients.get({ id: 6 }), 'GET', '/zelvo/clients/6', undefined],
  [
    'clients.update',
    (c) => c.zelvo.clients.update({ id: 6, name: 'B', status: 'active', price: 1 }),
    'PUT',
    '/zelvo/clients/6',
    { name: 'B', status: 'active' },
  ],
  [
    'clients.addInteraction',
    (c) =>
      c.zelvo.clients.addInteraction({
        id: 6,
        date: 'd',
        type: 'call',
        notes: 'n',
        summary: 's',
        insights: { signals: [] },
        listing_codes: ['A'],
      }),
    'POST',
    '/zelvo/clients/6/interactions',
    { date: 'd', type: 'call', notes: 'n', summary: 's', insights: { signals: [] }, listing_codes: ['A'] },
  ],
  ['tags.listings', (c) => c.zelvo.tags.listings(), 'GET', '/zelvo/tags/listings', undefined],
  ['tags.clients', (c) => c.zelvo.tags.clients(), 'GET', '/zelvo/tags/clients', undefined],
]

describe('real-estate operations', () => {
  it('covers every operation of the group', () => {
    const names = Object.entries(realEstateOperations).flatMap(([group, ops]) => Object.keys(ops).map((op) => `${group}.${op}`))
    expect(cases.map(([name]) => name).sort()).toEqual(names.sort())
  })

  it.each(cases)('%s', async (_name, call, method, url, body) => {
    const sent = await send(call)
    expect(sent.method).toBe(method)
    expect(sent.url).toBe(url)
    expect(sent.body === '' ? undefined : JSON.parse(sent.body)).toEqual(body)
    expect(sent.contentType).toBe(body === undefined ? null : 'application/json')
    expect(sent.directory).toBe('%2Fhome%2Fan%2Fnh%C3%A0')
  })

  it('leaves out absent query values and sends no body when no body key is given', async () => {
    const list = await send((c) => c.zelvo.listings.list({ status: 'active', category: undefined, district: null, limit: 50, offset: 0 }))
    expect(list.url).toBe('/zelvo/listings?status=active&limit=50&offset=0')
    const update = await send((c) => c.zelvo.listings.update({ id: 1 }))
    expect(update.body).toBe('')
    expect(update.contentType).toBeNull()
  })

  it('takes the directory in the query when a caller gives one', async () => {
    const sent = await send((c) => c.zelvo.tags.listings({ directory: '/x' }))
    expect(sent.url).toBe('/zelvo/tags/listings?directory=%2Fx')
  })
})
