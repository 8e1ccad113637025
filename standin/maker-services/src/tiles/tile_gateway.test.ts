// The tile gateway stand-in against the real account stand-in: tokens, CORS, TileJSON, the vector
// tiles' layers and properties, glyph ranges, and hostile requests.
import assert from 'node:assert/strict'
import { connect } from 'node:net'
import { after, before, describe, it } from 'node:test'
import { VectorTile } from '@mapbox/vector-tile'
import { generateKeyPair } from 'jose'
import { PbfReader } from 'pbf'
import { startAccountServer, type AccountServer } from '../account/account_server.ts'
import { AREA_CENTER, BORDER_PARCEL_ID, L_PARCEL_ID } from './synthetic_area.ts'
import { startTileGateway, type TileGateway } from './tile_gateway.ts'

function tileOf(lon: number, lat: number, z: number) {
  const n = 2 ** z
  const r = (lat * Math.PI) / 180
  return {
    x: Math.floor(((lon + 180) / 360) * n),
    y: Math.floor(((1 - Math.log(Math.tan(r) + 1 / Math.cos(r)) / Math.PI) / 2) * n),
  }
}

describe('tile gateway stand-in', () => {
  let account: AccountServer
  let gateway: TileGateway
  let token: string
  const get = (path: string, headers: Record<string, string> = {}) =>
    fetch(`${gateway.origin}${path}`, { headers: { authorization: `Bearer ${token}`, ...headers } })

  async function tile(tileset: string, z: number, x: number, y: number) {
    const res = await get(`/api/tiles/${tileset}/${z}/${x}/${y}.pbf`)
    assert.equal(res.status, 200)
    return new VectorTile(new PbfReader(new Uint8Array(await res.arrayBuffer())))
  }

  before(async () => {
    account = await startAccountServer()
    gateway = await startTileGateway({ issuer: account.issuer })
    token = await account.signAccess({ type: 'user', properties: { id: 'u1' } })
  })

  after(async () => {
    await gateway?.close()
    await account?.close()
  })

  it('answers only a bearer token signed by the account service', async () => {
    const { privateKey: strangerKey } = await generateKeyPair('ES256')
    const cases: [string, Record<string, string>, number][] = [
      ['no header', { authorization: '' }, 401],
      ['not a bearer', { authorization: `Basic ${token}` }, 401],
      ['garbage', { authorization: 'Bearer not.a.jwt' }, 401],
      ['another key', { authorization: `Bearer ${await account.signAccess({ type: 'user' }, strangerKey)}` }, 401],
      ['expired', { authorization: `Bearer ${await account.signAccess({ type: 'user', exp: Math.floor(Date.now() / 1000) - 60 })}` }, 401],
      ['another issuer', { authorization: `Bearer ${await account.signAccess({ type: 'user', iss: 'http://127.0.0.1:1' })}` }, 401],
      ['not a user token', { authorization: `Bearer ${await account.signAccess({ type: 'service' })}` }, 401],
      ['valid', {}, 200],
    ]
    for (const [name, headers, status] of cases) {
      const res = await get('/api/tiles/main/tilejson.json', headers)
      assert.equal(res.status, status, name)
    }
    gateway.refuseTokens(true)
    assert.equal((await get('/api/tiles/main/tilejson.json')).status, 401)
    gateway.refuseTokens(false)
    assert.equal((await get('/api/tiles/main/tilejson.json')).status, 200)
    // An unknown path needs a token too, so nothing tells a stranger what exists.
    assert.equal((await get('/api/tiles/nope', { authorization: '' })).status, 401)
  })

  it('lets only the app origin read answers, with credentials', async () => {
    const preflight = await fetch(`${gateway.origin}/api/tiles/main/tilejson.json`, {
      method: 'OPTIONS',
      headers: { origin: 'korth://localhost', 'access-control-request-method': 'GET', 'access-control-request-headers': 'authorization' },
    })
    assert.equal(preflight.status, 204)
    assert.equal(preflight.headers.get('access-control-allow-origin'), 'korth://localhost')
    assert.equal(preflight.headers.get('access-control-allow-credentials'), 'true')
    assert.match(preflight.headers.get('access-control-allow-headers') ?? '', /authorization/)

    const app = await get('/api/tiles/main/tilejson.json', { origin: 'korth://localhost' })
    assert.equal(app.headers.get('access-control-allow-origin'), 'korth://localhost')
    const refusedPreflight = await fetch(`${gateway.origin}/api/tiles/main/tilejson.json`, {
      method: 'OPTIONS',
      headers: { origin: 'https://example.com' },
    })
    assert.equal(refusedPreflight.status, 403)
    assert.equal(refusedPreflight.headers.get('access-control-allow-origin'), null)
    const refused = await get('/api/tiles/main/tilejson.json', { origin: 'null' })
    assert.equal(refused.status, 403)
    assert.equal(refused.headers.get('access-control-allow-origin'), null)
  })

  it('describes each tileset with tiles on its own origin', async () => {
    for (const tileset of ['basemap', 'main', 'extra']) {
      const doc = (await (await get(`/api/tiles/${tileset}/tilejson.json`)).json()) as { tiles: string[]; minzoom: number; maxzoom: number }
      assert.deepEqual(doc.tiles, [`${gateway.origin}/api/tiles/${tileset}/{z}/{x}/{y}.pbf`])
      assert.equal(doc.minzoom, 0)
      assert.equal(doc.maxzoom, 18)
    }
  })

  it('serves every source layer and property the map style reads', async () => {
    const [lon, lat] = AREA_CENTER
    // Which layers hold what, and from which zoom a tile at the centre shows it.
    const expected: [string, number, string, string[]][] = [
      ['basemap', 12, 'landcover', ['class']],
      ['basemap', 12, 'transportation', ['class']],
      ['basemap', 12, 'transportation_name', ['name']],
      ['basemap', 12, 'place', ['class', 'name']],
      ['basemap', 12, 'water', ['intermittent']],
      ['basemap', 12, 'boundary', ['admin_level']],
      ['basemap', 12, 'poi', ['rank', 'name']],
      ['basemap', 12, 'aerodrome_label', ['iata', 'name']],
      ['main', 12, 'landuse', ['landuse']],
      ['main', 12, 'lines', ['color', 'TenTuyen']],
      ['main', 12, 'stations', ['color', 'name']],
      ['main', 12, 'longduong', []],
      ['main', 17, 'logioi', ['class']],
      ['main', 17, 'parcels', ['id']],
      ['main', 17, 'constructions', []],
      ['main', 17, 'addresses', ['housenumber']],
      ['extra', 17, 'subparcels', ['gid', 'rgbcolor']],
      ['extra', 17, 'parcels', ['gid']],
    ]
    for (const [tileset, z, layerName, properties] of expected) {
      const { x, y } = tileOf(lon, lat, z)
      // The centre tile and its east neighbour (the parcels lie on both sides of a tile border).
      const layers = [(await tile(tileset, z, x, y)).layers[layerName], (await tile(tileset, z, x + 1, y)).layers[layerName]].filter(
        Boolean,
      )
      assert.ok(layers.length > 0, `${tileset}/${layerName} at z${z}`)
      const seen = new Set<string>()
      for (const layer of layers)
        for (let i = 0; i < layer.length; i++) Object.keys(layer.feature(i).properties).forEach((k) => seen.add(k))
      for (const p of properties) assert.ok(seen.has(p), `${tileset}/${layerName} property ${p}`)
    }
    // Every land-use class of the style is somewhere in the area.
    const classes = new Set<string>()
    const { x, y } = tileOf(lon, lat, 10)
    const landuse = (await tile('main', 10, x, y)).layers.landuse
    for (let i = 0; i < landuse.length; i++) classes.add(String(landuse.feature(i).properties.landuse))
    assert.equal(classes.size, 15)
  })

  it('has an L-shaped sub-parcel and a parcel cut by a tile border', async () => {
    const z = 18
    const { x, y } = tileOf(AREA_CENTER[0], AREA_CENTER[1], z)
    const found = new Map<number, { x: number; geometry: { type: string; coordinates: number[][][] } }[]>()
    for (let dx = -1; dx <= 2; dx++) {
      for (let dy = -1; dy <= 1; dy++) {
        const layer = (await tile('extra', z, x + dx, y + dy)).layers.subparcels
        for (let i = 0; layer && i < layer.length; i++) {
          const f = layer.feature(i)
          const gid = Number(f.properties.gid)
          if (gid !== L_PARCEL_ID && gid !== BORDER_PARCEL_ID) continue
          assert.equal(f.id, gid * 10, 'sub-parcel ids are what the highlight filters compare')
          found.set(gid, [...(found.get(gid) ?? []), { x: x + dx, geometry: f.toGeoJSON(x + dx, y + dy, z).geometry as never }])
        }
      }
    }
    const border = found.get(BORDER_PARCEL_ID) ?? []
    assert.ok(new Set(border.map((p) => p.x)).size >= 2, 'the border parcel comes in pieces from two tiles')
    const [l] = found.get(L_PARCEL_ID) ?? []
    assert.ok(l, 'the L-shaped parcel is there')
    const ring = l.geometry.coordinates[0]
    assert.ok(ring.length >= 7, 'six corners and the closing point')
    const lons = ring.map((p) => p[0])
    const lats = ring.map((p) => p[1])
    const centre = [(Math.min(...lons) + Math.max(...lons)) / 2, (Math.min(...lats) + Math.max(...lats)) / 2]
    // The L's arms are 6 m of a 20 × 30 m cell: the middle of its box is in the notch.
    const westArm = Math.min(...lons) + ((Math.max(...lons) - Math.min(...lons)) * 6) / 20
    const southArm = Math.min(...lats) + ((Math.max(...lats) - Math.min(...lats)) * 6) / 30
    assert.ok(centre[0] > westArm && centre[1] > southArm)
  })

  it('serves glyph ranges of Noto Sans for Latin and Vietnamese', async () => {
    const glyphsOf = async (path: string) => {
      const res = await get(path)
      assert.equal(res.status, 200, path)
      const reader = new PbfReader(new Uint8Array(await res.arrayBuffer()))
      const stack = {
        name: '',
        range: '',
        glyphs: new Map<number, { width: number; height: number; bitmap?: Uint8Array; advance: number }>(),
      }
      reader.readFields((tag, _, r) => {
        if (tag !== 1) return
        r.readMessage((t, __, s) => {
          if (t === 1) stack.name = s.readString()
          else if (t === 2) stack.range = s.readString()
          else if (t === 3) {
            const g = { id: 0, width: 0, height: 0, advance: 0, bitmap: undefined as Uint8Array | undefined }
            s.readMessage((gt, ___, gr) => {
              if (gt === 1) g.id = gr.readVarint()
              else if (gt === 2) g.bitmap = gr.readBytes()
              else if (gt === 3) g.width = gr.readVarint()
              else if (gt === 4) g.height = gr.readVarint()
              else if (gt === 5 || gt === 6) gr.readSVarint()
              else if (gt === 7) g.advance = gr.readVarint()
            }, undefined)
            stack.glyphs.set(g.id, g)
          }
        }, undefined)
      }, undefined)
      return stack
    }
    const latin = await glyphsOf('/api/tiles/fonts/Noto%20Sans%20Regular/0-255.pbf')
    assert.equal(latin.name, 'Noto Sans Regular')
    assert.equal(latin.range, '0-255')
    const a = latin.glyphs.get(65)!
    assert.ok(a.width > 0 && a.advance > 0)
    assert.equal(a.bitmap?.length, (a.width + 6) * (a.height + 6), 'a 3 px border around the glyph')
    assert.equal(latin.glyphs.get(32)?.bitmap, undefined, 'a space has no bitmap')
    const vietnamese = await glyphsOf('/api/tiles/fonts/Noto%20Sans%20Regular/7680-7935.pbf')
    for (const ch of 'ạảấộữỹ') assert.ok(vietnamese.glyphs.get(ch.codePointAt(0)!)?.bitmap, ch)
    assert.ok((await glyphsOf('/api/tiles/fonts/Noto%20Sans%20Regular/256-511.pbf')).glyphs.get('đ'.codePointAt(0)!)?.bitmap)
    // A range the font does not cover answers an empty stack rather than an error.
    assert.equal((await glyphsOf('/api/tiles/fonts/Noto%20Sans%20Regular/19968-20223.pbf')).glyphs.size, 0)
  })

  it('answers hostile requests with a clear error and keeps serving', async () => {
    const cases: [string, number][] = [
      ['/api/tiles/main/19/0/0.pbf', 404],
      ['/api/tiles/main/1/2/0.pbf', 404],
      ['/api/tiles/main/-1/0/0.pbf', 404],
      ['/api/tiles/main/99999999999/0/0.pbf', 404],
      ['/api/tiles/main/a/b/c.pbf', 404],
      ['/api/tiles/other/1/0/0.pbf', 404],
      ['/api/tiles/main/../extra/tilejson.json', 200], // the URL parser resolves the dots first
      ['/api/tiles/fonts/%zz/0-255.pbf', 400],
      ['/api/tiles/fonts/Arial/0-255.pbf', 404],
      ['/api/tiles/fonts/Noto%20Sans%20Regular/5-260.pbf', 404],
      ['/api/tiles/fonts/Noto%20Sans%20Regular/65536-65791.pbf', 404],
      ['/api/tiles/fonts/Noto%20Sans%20Regular/0-255.png', 404],
      ['/api/tiles', 404],
      ['/', 404],
    ]
    for (const [path, status] of cases) assert.equal((await get(path)).status, status, path)
    assert.equal(
      (await fetch(`${gateway.origin}/api/tiles/main/tilejson.json`, { method: 'POST', headers: { authorization: `Bearer ${token}` } }))
        .status,
      405,
    )
    await new Promise<void>((resolve) => {
      const socket = connect(Number(new URL(gateway.origin).port), '127.0.0.1', () =>
        socket.end(Buffer.from([0, 255, 13, 10, 71, 69, 84, 32, 0, 13, 10, 13, 10])),
      )
      socket.on('data', () => undefined)
      socket.on('close', () => resolve())
      socket.on('error', () => resolve())
    })
    assert.equal((await get('/api/tiles/main/tilejson.json')).status, 200)
  })
})
