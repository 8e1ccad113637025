import { validateStyleMin } from '@maplibre/maplibre-gl-style-spec'
import { describe, expect, it } from 'vitest'
import { buildMapStyle, mapStyleLayers } from './map_style'
import { isGatewayUrl, mapConfig, toGatewayUrl } from './map_config'
import { highlightLayers, MEASUREMENT_SOURCE, measurementLayers } from './map_layers'

const doc = (tiles: string[], minzoom = 0, maxzoom = 18) => ({ tiles, minzoom, maxzoom })

describe('map style', () => {
  it('draws the 46 layers in their fixed order, each from its own source', () => {
    const basemap = [
      'landcover_grass',
      'road_trunk_primary',
      'road_secondary_tertiary',
      'place_label_other',
      'road-osm-name',
      'water',
      'water_intermittent',
      'admin_sub',
      'admin_country',
      'road_bridge_area',
      'road_path',
      'road_minor',
      'poi_label',
      'airport-label',
      'place_label_city',
    ]
    const main = [
      'lo_gioi_senior',
      'lo_gioi_junior',
      'long-duong-qh',
      'h-honhop',
      'h-public',
      'h-military',
      'h-medic',
      'h-podium',
      'h-commer',
      'h-hotel',
      'h-nghiatrang',
      'h-tongiao',
      'h-coquan',
      'h-culture',
      'h-edu',
      'h-metro',
      'metro-lines',
      'metro-stations',
      'metro-station-labels',
      'metro-line-labels',
      'h-parkinglot',
      'h-grass',
      'thua-dat',
      'parcel-outline',
      'contructions',
      'diachi',
      'text-ranhqh',
      'text-longduong',
    ]
    const extra = ['subparcels-outline', 'subparcels']
    expect(mapStyleLayers.map((l) => l.id)).toEqual(['background', ...basemap, ...main, ...extra])
    expect(mapStyleLayers).toHaveLength(46)
    const sourceOf = Object.fromEntries(mapStyleLayers.map((l) => [l.id, 'source' in l ? l.source : undefined]))
    for (const id of basemap) expect(sourceOf[id]).toBe('basemap')
    for (const id of main) expect(sourceOf[id]).toBe('main')
    for (const id of extra) expect(sourceOf[id]).toBe('extra')
    // Every text layer uses the one font the gateway serves glyphs for.
    for (const layer of mapStyleLayers.filter((l) => l.type === 'symbol')) {
      expect((layer.layout as Record<string, unknown>)['text-font'], layer.id).toEqual(['Noto Sans Regular'])
    }
  })

  it('assembles the style from the three tile documents, every tile on the gateway', () => {
    const style = buildMapStyle(
      doc(['https://cdn.example.com/basemap/{z}/{x}/{y}.pbf'], 0, 14),
      doc(['https://cdn.example.com/main/{z}/{x}/{y}.pbf', 'main/{z}/{x}/{y}.pbf'], 10, 18),
      doc([`${mapConfig.gatewayOrigin}/api/tiles/extra/{z}/{x}/{y}.pbf`]),
    )
    expect(style).toMatchObject({
      version: 8,
      name: 'Morvale Map',
      glyphs: `${mapConfig.gatewayOrigin}/api/tiles/fonts/{fontstack}/{range}.pbf`,
    })
    expect(style.sources).toEqual({
      basemap: { type: 'vector', tiles: [`${mapConfig.gatewayOrigin}/basemap/{z}/{x}/{y}.pbf`], minzoom: 0, maxzoom: 14 },
      main: {
        type: 'vector',
        tiles: [`${mapConfig.gatewayOrigin}/main/{z}/{x}/{y}.pbf`, `${mapConfig.gatewayOrigin}/main/{z}/{x}/{y}.pbf`],
        minzoom: 10,
        maxzoom: 18,
        promoteId: 'id',
      },
      extra: { type: 'vector', tiles: [`${mapConfig.gatewayOrigin}/api/tiles/extra/{z}/{x}/{y}.pbf`], minzoom: 0, maxzoom: 18 },
    })
    expect(style.layers).toBe(mapStyleLayers)
    // Filters, expressions and paint values, the map view's own layers included, are ones the
    // renderer accepts.
    const withViewLayers = {
      ...style,
      sources: {
        ...style.sources,
        [MEASUREMENT_SOURCE]: { type: 'geojson' as const, data: { type: 'FeatureCollection' as const, features: [] } },
      },
      layers: [...style.layers, ...highlightLayers, ...measurementLayers] as typeof style.layers,
    }
    expect(validateStyleMin(withViewLayers).map((e) => e.message)).toEqual([])
  })

  it.each([
    ['https://cdn.example.com/main/{z}/{x}/{y}.pbf', 'https://gw.test/main/{z}/{x}/{y}.pbf'],
    ['http://10.0.0.5:8080/api/tiles/main/1/2/3.pbf?v=2', 'https://gw.test/api/tiles/main/1/2/3.pbf?v=2'],
    ['HTTPS://CDN.EXAMPLE.COM/a', 'https://gw.test/a'],
    ['/api/tiles/extra/{z}/{x}/{y}.pbf', 'https://gw.test/api/tiles/extra/{z}/{x}/{y}.pbf'],
    ['main/{z}/{x}/{y}.pbf', 'https://gw.test/main/{z}/{x}/{y}.pbf'],
    ['https://cdn.example.com', 'https://gw.test'],
  ])('toGatewayUrl(%s) is %s', (address, expected) => {
    expect(toGatewayUrl(address, 'https://gw.test')).toBe(expected)
  })

  it.each([
    ['https://gw.test/api/tiles/main/tilejson.json', true],
    ['https://gw.test:443/x', true],
    ['https://gw.test.evil.com/x', false],
    ['http://gw.test/x', false],
    ['https://evil.com/https://gw.test/x', false],
    ['not a url', false],
  ])('isGatewayUrl(%s) is %s', (address, expected) => {
    expect(isGatewayUrl(address, 'https://gw.test')).toBe(expected)
  })
})
