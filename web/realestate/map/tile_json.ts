// Loading a tileset's tile document (TileJSON) from the gateway with the user's access token.
import { isGatewayUrl } from './map_config'

export interface TileJSON {
  tiles: string[]
  minzoom?: number
  maxzoom?: number
  [member: string]: unknown
}

export async function fetchTileJSON(url: string, token: string | null | undefined): Promise<TileJSON> {
  // The token is the user's account credential: it goes to the gateway and nowhere else.
  const headers: Record<string, string> = token && isGatewayUrl(url) ? { Authorization: `Bearer ${token}` } : {}
  const response = await fetch(url, { headers, credentials: 'include' })
  if (!response.ok) {
    const body = await response.text().catch(() => '')
    console.error(`[fetchTileJSON] Failed to fetch ${url}:`, { status: response.status, statusText: response.statusText, body })
    throw new Error(`Failed to fetch ${url}: ${response.status} ${response.statusText}`)
  }
  const doc = (await response.json()) as TileJSON
  console.log(`[fetchTileJSON] Success ${url}:`, doc)
  return doc
}
