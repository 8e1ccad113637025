// Mapbox vector tiles (MVT, version 2) of the synthetic area: one geojson-vt index per source layer,
// built once, and each tile encoded on request with the layers that have something in it.
import { fromGeojsonVt } from '@maplibre/vt-pbf'
import GeoJSONVT from 'geojson-vt'
import { syntheticArea, type SyntheticArea, type Tileset } from './synthetic_area.ts'

export const MAX_ZOOM = 18
const EXTENT = 4096

export interface TileSource {
  /** The source layers of a tileset with the property names their features carry. */
  layers(tileset: Tileset): { id: string; fields: Record<string, string> }[]
  /** The encoded tile, or undefined when the coordinates are not a tile of zoom 0 to MAX_ZOOM. */
  tile(tileset: Tileset, z: number, x: number, y: number): Uint8Array | undefined
}

export function createTileSource(area: SyntheticArea = syntheticArea()): TileSource {
  const indexes = new Map<Tileset, Map<string, GeoJSONVT>>()
  for (const [tileset, layers] of Object.entries(area) as [Tileset, SyntheticArea[Tileset]][]) {
    const byLayer = new Map<string, GeoJSONVT>()
    for (const [name, data] of Object.entries(layers)) {
      byLayer.set(name, new GeoJSONVT(data, { maxZoom: MAX_ZOOM, indexMaxZoom: 6, extent: EXTENT, buffer: 64, tolerance: 2 }))
    }
    indexes.set(tileset, byLayer)
  }

  return {
    layers(tileset) {
      return Object.entries(area[tileset]).map(([id, data]) => {
        const fields: Record<string, string> = {}
        for (const f of data.features) {
          for (const [key, value] of Object.entries(f.properties ?? {})) fields[key] = typeof value === 'number' ? 'Number' : 'String'
        }
        return { id, fields }
      })
    },
    tile(tileset, z, x, y) {
      if (!Number.isInteger(z) || z < 0 || z > MAX_ZOOM) return undefined
      const size = 2 ** z
      if (!Number.isInteger(x) || !Number.isInteger(y) || x < 0 || y < 0 || x >= size || y >= size) return undefined
      const layers: Parameters<typeof fromGeojsonVt>[0] = {}
      for (const [name, index] of indexes.get(tileset)!) {
        const tile = index.getTile(z, x, y)
        if (tile && tile.features.length > 0) layers[name] = tile as Parameters<typeof fromGeojsonVt>[0][string]
      }
      return fromGeojsonVt(layers, { version: 2, extent: EXTENT })
    },
  }
}
