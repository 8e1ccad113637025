// Where the map's tile documents, tiles and glyphs come from: the maker's map-tile gateway.
import { MAP_GATEWAY } from '../../shell/maker_urls'

const GATEWAY_ORIGIN = new URL(MAP_GATEWAY).origin

export type TilesetName = 'basemap' | 'main' | 'extra'

export const mapConfig = {
  gatewayOrigin: GATEWAY_ORIGIN,
  glyphsUrl: `${GATEWAY_ORIGIN}/api/tiles/fonts/{fontstack}/{range}.pbf`,
  tileJsonEndpoint: (tileset: TilesetName) => `${GATEWAY_ORIGIN}/api/tiles/${tileset}/tilejson.json`,
}

/**
 * The same address on the gateway's origin: a tile document may name another host for its tiles (a
 * CDN, an internal name), but tiles are always fetched from the gateway, which checks the token.
 */
export function toGatewayUrl(address: string, origin = GATEWAY_ORIGIN): string {
  const path = address.replace(/^https?:\/\/[^/]*/i, '')
  return `${origin}${path.startsWith('/') || path === '' ? '' : '/'}${path}`
}

/** Whether an address is on the gateway's origin: only such requests may carry the access token. */
export function isGatewayUrl(address: string, origin = GATEWAY_ORIGIN): boolean {
  try {
    return new URL(address).origin === origin
  } catch {
    return false
  }
}
