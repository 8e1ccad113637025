// A scripted server for tests: answers by method and path, records every request.
import { createRoot } from 'solid-js'
import { vi } from 'vitest'
import { createBus } from './event_bus'
import type { GlobalSDK } from './global_sdk'
import { makeServerClient } from './make_server_client'
import type { ServerEvent } from './types'

type Answer = unknown | ((request: Request, url: URL) => unknown | Promise<unknown>)

export function fakeServer(routes: Record<string, Answer>) {
  const requests: Request[] = []
  const fetch = vi.fn(async (input: Request) => {
    requests.push(input)
    const url = new URL(input.url)
    const route = routes[`${input.method} ${url.pathname}`]
    if (route === undefined) return Response.json({ name: 'NotFoundError', data: { message: url.pathname } }, { status: 404 })
    const value = typeof route === 'function' ? await route(input, url) : route
    if (value instanceof Response) return value
    if (value instanceof Error) throw value
    return Response.json(value)
  })
  vi.stubGlobal('fetch', fetch)
  const bus = createRoot(() => createBus<ServerEvent>())
  const sdk: GlobalSDK = {
    url: 'http://server',
    client: makeServerClient({ baseUrl: 'http://server', fetch, throwOnError: true }),
    event: { on: bus.on, listen: bus.listen },
  }
  return { fetch, requests, sdk, emit: (name: string, type: string, properties: unknown) => bus.emit(name, { type, properties }) }
}

/** Routes of a healthy server with one directory. */
export function healthyRoutes(overrides: Record<string, Answer> = {}): Record<string, Answer> {
  return {
    'GET /global/health': { healthy: true },
    'GET /path': { state: '/s', config: '/c', worktree: '/w', directory: '/w', home: '/h' },
    'GET /project': [
      { id: 'p2', worktree: '/b' },
      { id: 'p1', worktree: '/a' },
    ],
    'GET /provider': { all: [], connected: [], default: {} },
    'GET /provider/auth': {},
    'GET /project/current': { id: 'p1' },
    'GET /agent': [{ name: 'build' }],
    'GET /config': {},
    'GET /command': [],
    'GET /session/status': {},
    'GET /session': [],
    'GET /mcp': {},
    'GET /lsp': [],
    'GET /vcs': { branch: 'main' },
    'GET /permission': [],
    'GET /question': [],
    ...overrides,
  }
}
