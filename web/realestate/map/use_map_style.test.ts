import { createRoot, createSignal } from 'solid-js'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mapConfig } from './map_config'
import { fetchTileJSON } from './tile_json'
import { useMapStyle } from './use_map_style'

type Answer = { status: number; body: unknown }

/** A gateway answering each tile document by tileset name; it records what was asked. */
function fakeGateway(answers: Record<string, Answer | (() => Promise<Answer>)>) {
  const requests: { url: string; init?: RequestInit }[] = []
  const fetch = vi.fn(async (url: string, init?: RequestInit) => {
    requests.push({ url, init })
    const name = /\/api\/tiles\/(\w+)\/tilejson\.json$/.exec(url)?.[1] ?? ''
    const entry = answers[name] ?? { status: 404, body: 'nope' }
    const answer = typeof entry === 'function' ? await entry() : entry
    const text = typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body)
    return new Response(text, { status: answer.status, statusText: answer.status === 401 ? 'Unauthorized' : '' })
  })
  vi.stubGlobal('fetch', fetch)
  return requests
}

const doc = (name: string) => ({
  status: 200,
  body: { tiles: [`https://cdn.example.com/${name}/{z}/{x}/{y}.pbf`], minzoom: 0, maxzoom: 18 },
})
const allThree = () => ({ basemap: doc('basemap'), main: doc('main'), extra: doc('extra') })
const settle = () => new Promise((r) => setTimeout(r, 0))

describe('tile documents', () => {
  beforeEach(() => {
    vi.spyOn(console, 'log').mockImplementation(() => undefined)
    vi.spyOn(console, 'error').mockImplementation(() => undefined)
  })
  afterEach(() => {
    vi.unstubAllGlobals()
    vi.restoreAllMocks()
  })

  it('sends the bearer token with credentials, and only to the gateway', async () => {
    const requests = fakeGateway(allThree())
    await fetchTileJSON(mapConfig.tileJsonEndpoint('main'), 'tok')
    await fetchTileJSON('https://elsewhere.example.com/api/tiles/main/tilejson.json', 'tok')
    await fetchTileJSON(mapConfig.tileJsonEndpoint('extra'), null)
    expect(requests.map((r) => [r.init?.headers, r.init?.credentials])).toEqual([
      [{ Authorization: 'Bearer tok' }, 'include'],
      [{}, 'include'],
      [{}, 'include'],
    ])
  })

  it('logs a refused request with its status and body and fails with the status', async () => {
    fakeGateway({ main: { status: 401, body: '{"error":"a valid access token is required"}' } })
    const url = mapConfig.tileJsonEndpoint('main')
    await expect(fetchTileJSON(url, 'tok')).rejects.toThrow(`Failed to fetch ${url}: 401 Unauthorized`)
    expect(console.error).toHaveBeenCalledWith(`[fetchTileJSON] Failed to fetch ${url}:`, {
      status: 401,
      statusText: 'Unauthorized',
      body: '{"error":"a valid access token is required"}',
    })
  })

  it('fails without the log line on a body that is not JSON', async () => {
    fakeGateway({ main: { status: 200, body: '<html>' } })
    await expect(fetchTileJSON(mapConfig.tileJsonEndpoint('main'), 'tok')).rejects.toThrow(SyntaxError)
    expect(console.error).not.toHaveBeenCalled()
  })

  it('requests nothing without a token, then builds the style once all three documents are in', async () => {
    const requests = fakeGateway(allThree())
    const [token, setToken] = createSignal<string | null>(null)
    const state = createRoot(() => useMapStyle(token))
    await settle()
    expect(requests).toHaveLength(0)
    expect([state.isLoading(), state.error(), state.style()]).toEqual([false, undefined, undefined])
    setToken('tok')
    expect(state.isLoading()).toBe(true)
    await settle()
    expect(requests.map((r) => r.url)).toEqual(['basemap', 'main', 'extra'].map((n) => mapConfig.tileJsonEndpoint(n as 'main')))
    expect(state.isLoading()).toBe(false)
    expect(state.style()?.sources.main).toMatchObject({ tiles: [`${mapConfig.gatewayOrigin}/main/{z}/{x}/{y}.pbf`], promoteId: 'id' })
  })

  it('makes no style when only the extra document fails, and reports that failure', async () => {
    fakeGateway({ ...allThree(), extra: { status: 500, body: '' } })
    const state = createRoot(() => useMapStyle(() => 'tok'))
    await settle()
    expect(state.style()).toBeUndefined()
    expect(String(state.error())).toContain('/api/tiles/extra/tilejson.json: 500')
  })

  it('reports the basemap failure before the others', async () => {
    fakeGateway({ basemap: { status: 401, body: '' }, main: { status: 500, body: '' }, extra: doc('extra') })
    const state = createRoot(() => useMapStyle(() => 'tok'))
    await settle()
    expect(String(state.error())).toContain('/api/tiles/basemap/tilejson.json: 401')
  })

  it('asks again for a new token, keeping the documents it has meanwhile, and ignores a late answer', async () => {
    let release!: () => void
    const slow = new Promise<void>((r) => (release = r))
    // The gateway names the main tiles after the token it was given; the second token's answers wait.
    const requests: string[] = []
    vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
      const token = ((init?.headers as Record<string, string>).Authorization ?? '').slice(7)
      requests.push(`${token} ${url.split('/').at(-2)}`)
      if (token === 'second') await slow
      return new Response(JSON.stringify({ tiles: [`https://cdn.example.com/${token}/{z}/{x}/{y}.pbf`] }))
    })
    const [token, setToken] = createSignal('first')
    const state = createRoot(() => useMapStyle(token))
    await settle()
    const first = state.style()
    expect(first?.sources.main).toMatchObject({ tiles: [`${mapConfig.gatewayOrigin}/first/{z}/{x}/{y}.pbf`] })
    setToken('second')
    await settle()
    expect(state.isLoading()).toBe(true)
    expect(state.style()).toBe(first)
    setToken('third')
    await settle()
    release()
    await settle()
    expect(state.style()?.sources.main).toMatchObject({ tiles: [`${mapConfig.gatewayOrigin}/third/{z}/{x}/{y}.pbf`] })
    expect(state.isLoading()).toBe(false)
    expect(requests).toHaveLength(9)
  })
})
