// The map-tile gateway stand-in on 127.0.0.1, serving the synthetic area:
//   GET /api/tiles/{basemap|main|extra}/tilejson.json      the tileset's TileJSON
//   GET /api/tiles/{tileset}/{z}/{x}/{y}.pbf                a vector tile (zoom 0 to 18)
//   GET /api/tiles/fonts/{fontstack}/{start}-{end}.pbf      a glyph range
// Every route needs `Authorization: Bearer <access token>` signed by the account service (401
// otherwise). Browsers are answered only for the app's own origins, with credentials allowed.
import type { IncomingMessage, Server, ServerResponse } from 'node:http'
import { createRemoteJWKSet, jwtVerify } from 'jose'
import { AREA_CENTER, type Tileset } from './synthetic_area.ts'
import { createGlyphSource, type GlyphSource } from './glyphs.ts'
import { createTileSource, MAX_ZOOM, type TileSource } from './vector_tiles.ts'
import { createStandInServer } from '../stand_in_server.ts'

/** The app's page origin, and the web build's development server. */
export const APP_ORIGINS = ['korth://localhost', 'http://localhost:1420']

const TILESETS: Tileset[] = ['basemap', 'main', 'extra']

export interface TileGatewayOptions {
  port?: number
  /** The account service whose key set signs the access tokens. */
  issuer: string
  /** Origins a browser may call from. */
  allowedOrigins?: string[]
  /** Overrides the token check (tests); by default the token is verified against the issuer's keys. */
  verifyToken?: (token: string) => Promise<boolean>
  tiles?: TileSource
  glyphs?: GlyphSource
}

export interface GatewayRequest {
  path: string
  /** Whether the request carried a bearer token that verified. */
  authorized: boolean
}

export interface TileGateway {
  server: Server
  origin: string
  /** Requests answered so far (preflights left out), oldest first. */
  readonly requests: GatewayRequest[]
  /** Refuses every token with 401 while true (a key rotation the app has not caught up with). */
  refuseTokens(refuse: boolean): void
  /** Leaves the tilesets' documents unanswered while true (a slow gateway); setting it false answers them. */
  holdDocuments(hold: boolean): void
  close(): Promise<void>
}

function tokenVerifier(issuer: string): (token: string) => Promise<boolean> {
  const keys = createRemoteJWKSet(new URL(`${issuer}/.well-known/jwks.json`))
  return async (token) => {
    try {
      const { payload } = await jwtVerify(token, keys, { issuer })
      return payload.type === 'user'
    } catch {
      return false
    }
  }
}

function send(res: ServerResponse, status: number, type: string, body: string | Uint8Array, extra: Record<string, string> = {}) {
  res.writeHead(status, { 'content-type': type, 'cache-control': 'no-store', ...extra })
  res.end(body)
}

const sendError = (res: ServerResponse, status: number, message: string, extra?: Record<string, string>) =>
  send(res, status, 'application/json', JSON.stringify({ error: message }), extra)

type Route =
  | { kind: 'tilejson'; tileset: Tileset }
  | { kind: 'tile'; tileset: Tileset; z: number; x: number; y: number }
  | { kind: 'glyphs'; fontStack: string; start: number; end: number }

/** The route of a path, or undefined. Throws URIError on a broken percent-escape. */
export function routeOf(pathname: string): Route | undefined {
  const parts = pathname.split('/')
  if (parts.length < 4 || parts[0] !== '' || parts[1] !== 'api' || parts[2] !== 'tiles') return undefined
  const rest = parts.slice(3)
  const number = (text: string) => (/^\d{1,9}$/.test(text) ? Number(text) : NaN)
  if (rest.length === 3 && rest[0] === 'fonts') {
    const range = /^(\d{1,6})-(\d{1,6})\.pbf$/.exec(rest[2])
    if (!range) return undefined
    return { kind: 'glyphs', fontStack: decodeURIComponent(rest[1]), start: Number(range[1]), end: Number(range[2]) }
  }
  const tileset = rest[0] as Tileset
  if (!TILESETS.includes(tileset)) return undefined
  if (rest.length === 2 && rest[1] === 'tilejson.json') return { kind: 'tilejson', tileset }
  if (rest.length === 4 && rest[3].endsWith('.pbf')) {
    const [z, x, y] = [rest[1], rest[2], rest[3].slice(0, -4)].map(number)
    if ([z, x, y].some(Number.isNaN)) return undefined
    return { kind: 'tile', tileset, z, x, y }
  }
  return undefined
}

export async function startTileGateway(options: TileGatewayOptions): Promise<TileGateway> {
  const allowed = new Set(options.allowedOrigins ?? APP_ORIGINS)
  const verify = options.verifyToken ?? tokenVerifier(options.issuer)
  const tiles = options.tiles ?? createTileSource()
  const glyphs = options.glyphs ?? createGlyphSource()
  const requests: GatewayRequest[] = []
  let refusing = false
  let holding = false
  const held: Array<() => void> = []
  let origin = ''

  function tileJson(tileset: Tileset) {
    return {
      tilejson: '3.0.0',
      name: `Korth stand-in ${tileset}`,
      scheme: 'xyz',
      tiles: [`${origin}/api/tiles/${tileset}/{z}/{x}/{y}.pbf`],
      minzoom: 0,
      maxzoom: MAX_ZOOM,
      bounds: [AREA_CENTER[0] - 0.05, AREA_CENTER[1] - 0.05, AREA_CENTER[0] + 0.05, AREA_CENTER[1] + 0.05],
      center: [AREA_CENTER[0], AREA_CENTER[1], 15],
      vector_layers: tiles.layers(tileset),
    }
  }

  async function handle(req: IncomingMessage, res: ServerResponse, url: URL) {
    const requestOrigin = req.headers.origin
    // A browser page from anywhere else gets no answer it may read.
    if (requestOrigin !== undefined && !allowed.has(requestOrigin)) return sendError(res, 403, 'origin not allowed')
    const cors: Record<string, string> = requestOrigin
      ? { 'access-control-allow-origin': requestOrigin, 'access-control-allow-credentials': 'true', vary: 'Origin' }
      : {}
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        ...cors,
        'access-control-allow-methods': 'GET',
        'access-control-allow-headers': 'authorization',
        'access-control-max-age': '600',
      })
      return void res.end()
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') return sendError(res, 405, 'method not allowed', { ...cors, allow: 'GET' })

    const path = url.pathname
    let route: Route | undefined
    try {
      route = routeOf(path)
    } catch {
      return sendError(res, 400, 'malformed path', cors)
    }
    const bearer = /^Bearer ([A-Za-z0-9._~+/=-]+)$/.exec(req.headers.authorization ?? '')
    const authorized = !refusing && bearer !== null && (await verify(bearer[1]))
    requests.push({ path, authorized })
    if (!authorized) return sendError(res, 401, 'a valid access token is required', { ...cors, 'www-authenticate': 'Bearer' })
    if (!route) return sendError(res, 404, 'not found', cors)

    if (route.kind === 'tilejson' && holding) await new Promise<void>((resolve) => held.push(resolve))
    if (route.kind === 'tilejson') return send(res, 200, 'application/json', JSON.stringify(tileJson(route.tileset)), cors)
    if (route.kind === 'tile') {
      const body = tiles.tile(route.tileset, route.z, route.x, route.y)
      if (!body) return sendError(res, 404, 'no such tile', cors)
      return send(res, 200, 'application/x-protobuf', body, cors)
    }
    const body = glyphs.range(route.fontStack, route.start, route.end)
    if (!body) return sendError(res, 404, 'no such font stack or range', cors)
    return send(res, 200, 'application/x-protobuf', body, cors)
  }

  const server = createStandInServer('map-tile gateway', (req, res, { url }) => handle(req, res, url))
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject)
    server.listen(options.port ?? 0, '127.0.0.1', () => resolve())
  })
  origin = `http://127.0.0.1:${(server.address() as { port: number }).port}`

  return {
    server,
    origin,
    requests,
    refuseTokens: (refuse) => void (refusing = refuse),
    holdDocuments(hold) {
      holding = hold
      if (!hold) for (const answer of held.splice(0)) answer()
    },
    close: () =>
      new Promise((resolve) => {
        server.close(() => resolve())
        server.closeAllConnections()
      }),
  }
}
