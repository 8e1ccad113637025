// The real-estate map's style document: the three tilesets of the gateway and a fixed list of 46
// layers (background, 15 base-map layers, 28 layers of land use, planning and parcels, 2 of
// sub-parcels). Kept as plain data so it can be checked without a map.
import type { LayerSpecification, StyleSpecification } from 'maplibre-gl'
import { mapConfig, toGatewayUrl } from './map_config'
import type { TileJSON } from './tile_json'

const FONT = ['Noto Sans Regular']

type Stops = (number | string)[]
const zoomLinear = (...stops: Stops) => ['interpolate', ['linear'], ['zoom'], ...stops]
const zoomExp = (base: number, ...stops: Stops) => ['interpolate', ['exponential', base], ['zoom'], ...stops]
const isType = (type: string) => ['==', ['geometry-type'], type]
const classIn = (...classes: string[]) => ['in', ['get', 'class'], ['literal', classes]]
const round = { 'line-cap': 'round', 'line-join': 'round' }
/** "rgb(<rgbcolor>)" of a feature that has the property, else the fallback colour. */
const rgbColour = (fallback: string) => ['case', ['has', 'rgbcolor'], ['to-color', ['concat', 'rgb(', ['get', 'rgbcolor'], ')']], fallback]

const poiLook = {
  layout: {
    'icon-size': 1,
    'text-anchor': 'top',
    'text-field': '{name}',
    'text-font': FONT,
    'text-max-width': 8,
    'text-offset': [0, 0.5],
    'text-size': 11,
  },
  paint: { 'text-color': '#666', 'text-halo-color': 'rgba(255,255,255,0.75)', 'text-halo-width': 1, 'text-halo-blur': 1 },
}

const basemapLayers = [
  {
    id: 'landcover_grass',
    type: 'fill',
    'source-layer': 'landcover',
    filter: ['==', ['get', 'class'], 'grass'],
    minzoom: 10,
    paint: { 'fill-color': 'green', 'fill-opacity': 0.45 },
  },
  {
    id: 'road_trunk_primary',
    type: 'line',
    'source-layer': 'transportation',
    filter: ['all', isType('LineString'), classIn('trunk', 'primary')],
    minzoom: 10,
    maxzoom: 15,
    layout: round,
    paint: { 'line-color': '#f58742', 'line-opacity': 0.8, 'line-width': zoomExp(1.4, 6, 0.5, 20, 20) },
  },
  {
    id: 'road_secondary_tertiary',
    type: 'line',
    'source-layer': 'transportation',
    filter: ['all', isType('LineString'), classIn('secondary', 'tertiary', 'primary', 'trunk', 'motorway', 'path', 'track', 'raceway')],
    minzoom: 13,
    maxzoom: 15,
    layout: round,
    paint: { 'line-color': 'gray', 'line-opacity': 1, 'line-width': 0.5 },
  },
  {
    id: 'place_label_other',
    type: 'symbol',
    'source-layer': 'place',
    filter: ['all', isType('Point'), ['!', classIn('districts', 'city')]],
    minzoom: 10,
    layout: {
      'text-field': '{name}',
      'text-font': FONT,
      'text-anchor': 'center',
      'text-max-width': 6,
      'text-size': zoomLinear(6, 10, 12, 14),
    },
    paint: { 'text-color': '#ff7d03', 'text-halo-color': 'hsl(0, 0%, 100%)', 'text-halo-width': 2, 'text-halo-blur': 0 },
  },
  {
    id: 'road-osm-name',
    type: 'symbol',
    'source-layer': 'transportation_name',
    minzoom: 10,
    layout: {
      'symbol-placement': 'line',
      'text-field': '{name}',
      'text-font': FONT,
      'text-letter-spacing': 0.1,
      'text-rotation-alignment': 'map',
      'text-size': zoomExp(1.5, 10, 8, 22, 30),
      'text-transform': 'uppercase',
    },
    paint: { 'text-color': 'green' },
  },
  {
    id: 'water',
    type: 'fill',
    'source-layer': 'water',
    filter: ['all', isType('Polygon'), ['!=', ['get', 'intermittent'], 1]],
    minzoom: 10,
    paint: { 'fill-color': 'hsl(205, 56%, 73%)' },
  },
  {
    id: 'water_intermittent',
    type: 'fill',
    'source-layer': 'water',
    filter: ['all', isType('Polygon'), ['==', ['get', 'intermittent'], 1]],
    paint: { 'fill-color': 'hsl(205, 56%, 73%)', 'fill-opacity': 0.7 },
  },
  {
    id: 'admin_sub',
    type: 'line',
    'source-layer': 'boundary',
    filter: ['all', ['>=', ['get', 'admin_level'], 1], ['<=', ['get', 'admin_level'], 11]],
    paint: { 'line-color': zoomLinear(10, '#999', 16, 'red'), 'line-width': zoomLinear(10, 0.5, 15, 1, 18, 2), 'line-dasharray': [2, 1] },
  },
  {
    id: 'admin_country',
    type: 'line',
    'source-layer': 'boundary',
    filter: ['all', ['<=', ['get', 'admin_level'], 2], isType('LineString')],
    layout: round,
    paint: { 'line-color': 'hsl(0, 0%, 60%)', 'line-width': zoomExp(1.3, 3, 0.5, 22, 15) },
  },
  {
    id: 'road_bridge_area',
    type: 'fill',
    'source-layer': 'transportation',
    filter: ['all', isType('Polygon'), ['==', ['get', 'brunnel'], 'bridge']],
    paint: { 'fill-color': 'hsl(47, 26%, 88%)', 'fill-opacity': 0.5 },
  },
  {
    id: 'road_path',
    type: 'line',
    'source-layer': 'transportation',
    filter: ['all', isType('LineString'), classIn('path', 'track')],
    layout: { 'line-cap': 'square', 'line-join': 'bevel' },
    paint: { 'line-color': 'hsl(0, 0%, 97%)', 'line-dasharray': [1, 1], 'line-width': zoomExp(1.55, 4, 0.25, 20, 10) },
  },
  {
    id: 'road_minor',
    type: 'line',
    'source-layer': 'transportation',
    filter: ['all', isType('LineString'), classIn('minor', 'service')],
    minzoom: 13,
    maxzoom: 15,
    layout: round,
    paint: { 'line-color': 'black', 'line-width': 0.1 },
  },
  {
    id: 'poi_label',
    type: 'symbol',
    'source-layer': 'poi',
    filter: ['all', isType('Point'), ['==', ['get', 'rank'], 1]],
    minzoom: 14,
    ...poiLook,
  },
  { id: 'airport-label', type: 'symbol', 'source-layer': 'aerodrome_label', filter: ['has', 'iata'], minzoom: 10, ...poiLook },
  {
    id: 'place_label_city',
    type: 'symbol',
    'source-layer': 'place',
    filter: ['all', isType('Point'), ['==', ['get', 'class'], 'city']],
    maxzoom: 16,
    layout: { 'text-field': '{name}', 'text-font': FONT, 'text-max-width': 10, 'text-size': zoomLinear(3, 12, 8, 16) },
    paint: { 'text-color': 'hsl(0, 0%, 0%)', 'text-halo-color': 'hsla(0, 0%, 100%, 0.75)', 'text-halo-width': 2, 'text-halo-blur': 0 },
  },
].map((layer) => ({ ...layer, source: 'basemap' }))

/** A land-use fill: fading from full at z10 to nothing at `fadeOutAt`, or a fixed opacity. */
function landuseFill(id: string, landuse: string, colour: string, opacity: { fadeOutAt: number } | number) {
  return {
    id,
    type: 'fill',
    'source-layer': 'landuse',
    filter: ['==', ['get', 'landuse'], landuse],
    minzoom: 10,
    paint: { 'fill-color': colour, 'fill-opacity': typeof opacity === 'number' ? opacity : zoomLinear(10, 1, opacity.fadeOutAt, 0) },
  }
}

const addressLook = {
  'text-size': 11,
  'text-font': FONT,
  'text-anchor': 'bottom',
  'text-justify': 'center',
  'text-max-width': 7,
  'text-line-height': 1.1,
  'text-padding': 5,
}

const mainLayers = [
  {
    id: 'lo_gioi_senior',
    type: 'line',
    'source-layer': 'logioi',
    filter: ['==', ['get', 'class'], 'senior'],
    minzoom: 15,
    paint: { 'line-color': 'green', 'line-width': zoomExp(1, 17, 1, 22, 2) },
  },
  {
    id: 'lo_gioi_junior',
    type: 'line',
    'source-layer': 'logioi',
    filter: ['==', ['get', 'class'], 'junior'],
    minzoom: 15,
    paint: { 'line-color': 'blue', 'line-width': zoomExp(0.2, 17, 0.2, 22, 0.8) },
  },
  { id: 'long-duong-qh', type: 'line', 'source-layer': 'longduong', minzoom: 10, paint: { 'line-color': '#f58742', 'line-width': 1 } },
  landuseFill('h-honhop', 'honhop', '#ffb908', { fadeOutAt: 20 }),
  landuseFill('h-public', 'public', 'red', { fadeOutAt: 20 }),
  landuseFill('h-military', 'military', 'blue', { fadeOutAt: 20 }),
  landuseFill('h-medic', 'medic', 'pink', { fadeOutAt: 20 }),
  landuseFill('h-podium', 'podium', 'gray', { fadeOutAt: 20 }),
  landuseFill('h-commer', 'commer', '#ec42f5', { fadeOutAt: 17 }),
  landuseFill('h-hotel', 'hotel', '#ec42f5', { fadeOutAt: 17 }),
  landuseFill('h-nghiatrang', 'nghiatrang', '#000', { fadeOutAt: 20 }),
  landuseFill('h-tongiao', 'tongiao', 'black', { fadeOutAt: 20 }),
  landuseFill('h-coquan', 'coquan', 'red', { fadeOutAt: 20 }),
  landuseFill('h-culture', 'culture', 'yellow', { fadeOutAt: 20 }),
  landuseFill('h-edu', 'edu', 'cyan', { fadeOutAt: 20 }),
  landuseFill('h-metro', 'metro', '#424ef5', 0.6),
  {
    id: 'metro-lines',
    type: 'line',
    'source-layer': 'lines',
    minzoom: 10,
    layout: round,
    paint: { 'line-color': ['get', 'color'], 'line-width': zoomLinear(10, 2, 18, 6) },
  },
  {
    id: 'metro-stations',
    type: 'circle',
    'source-layer': 'stations',
    minzoom: 9,
    paint: {
      'circle-color': ['get', 'color'],
      'circle-radius': zoomLinear(9, 3, 14, 6, 18, 10),
      'circle-stroke-color': '#fff',
      'circle-stroke-width': zoomLinear(9, 1, 14, 2),
    },
  },
  {
    id: 'metro-station-labels',
    type: 'symbol',
    'source-layer': 'stations',
    minzoom: 12,
    layout: {
      'text-field': ['concat', 'Ga ', ['get', 'name']],
      'text-font': FONT,
      'text-size': zoomLinear(12, 12, 14, 14, 18, 18),
      'text-offset': [0, 1.2],
      'text-anchor': 'top',
    },
    paint: { 'text-color': '#333', 'text-halo-color': '#fff', 'text-halo-width': 1.5 },
  },
  {
    id: 'metro-line-labels',
    type: 'symbol',
    'source-layer': 'lines',
    minzoom: 10,
    layout: {
      'symbol-placement': 'line',
      'text-field': ['get', 'TenTuyen'],
      'text-font': FONT,
      'text-letter-spacing': 0.1,
      'text-rotation-alignment': 'map',
      'text-size': zoomExp(1.5, 10, 14, 18, 22),
    },
    paint: { 'text-color': ['get', 'color'], 'text-halo-color': '#fff', 'text-halo-width': 2 },
  },
  landuseFill('h-parkinglot', 'parkinglot', 'gray', { fadeOutAt: 20 }),
  landuseFill('h-grass', 'green', 'green', 0.45),
  {
    id: 'thua-dat',
    type: 'fill',
    'source-layer': 'parcels',
    minzoom: 17,
    paint: { 'fill-color': '#d6d6d6', 'fill-opacity': zoomLinear(17, 0.3, 20, 0.1) },
  },
  {
    id: 'parcel-outline',
    type: 'line',
    'source-layer': 'parcels',
    minzoom: 17,
    paint: { 'line-color': 'black', 'line-width': zoomExp(0.5, 17, 0.5, 20, 1) },
  },
  {
    id: 'contructions',
    type: 'line',
    'source-layer': 'constructions',
    minzoom: 19,
    paint: { 'line-color': 'magenta', 'line-opacity': 0.3, 'line-width': zoomExp(0.5, 17, 0.5, 20, 1) },
  },
  {
    id: 'diachi',
    type: 'symbol',
    'source-layer': 'addresses',
    minzoom: 17,
    layout: { 'text-field': ['get', 'housenumber'], 'symbol-placement': 'point', ...addressLook },
    paint: { 'text-color': 'blue' },
  },
  {
    id: 'text-ranhqh',
    type: 'symbol',
    'source-layer': 'logioi',
    minzoom: 20,
    layout: { 'text-field': 'ranh quy hoạch', 'symbol-placement': 'line', ...addressLook },
    paint: { 'text-color': 'green' },
  },
  {
    id: 'text-longduong',
    type: 'symbol',
    'source-layer': 'longduong',
    minzoom: 20,
    layout: { 'text-field': 'lòng đường quy hoạch', 'symbol-placement': 'line', ...addressLook },
    paint: { 'text-color': '#f58742' },
  },
].map((layer) => ({ ...layer, source: 'main' }))

const extraLayers = [
  {
    id: 'subparcels-outline',
    type: 'line',
    'source-layer': 'subparcels',
    minzoom: 17,
    paint: { 'line-color': '#666', 'line-width': zoomExp(0.5, 17, 0.3, 20, 0.8), 'line-opacity': 0.5 },
  },
  // The layer whose pointer events the map view handles (hover and parcel measurement).
  {
    id: 'subparcels',
    type: 'fill',
    'source-layer': 'subparcels',
    minzoom: 17,
    paint: { 'fill-color': rgbColour('transparent'), 'fill-opacity': 0.15 },
  },
].map((layer) => ({ ...layer, source: 'extra' }))

export const mapStyleLayers = [
  { id: 'background', type: 'background', paint: { 'background-color': '#f8f4f0' } },
  ...basemapLayers,
  ...mainLayers,
  ...extraLayers,
] as LayerSpecification[]

/** Fill colour of the hovered sub-parcel: its own colour, else green. */
export const highlightedSubparcelColour = rgbColour('#4CAF50')

export function buildMapStyle(basemap: TileJSON, main: TileJSON, extra: TileJSON): StyleSpecification {
  const source = (doc: TileJSON) => ({
    type: 'vector' as const,
    tiles: doc.tiles.map((template) => toGatewayUrl(template)),
    minzoom: doc.minzoom,
    maxzoom: doc.maxzoom,
  })
  return {
    version: 8,
    name: 'Morvale Map',
    glyphs: mapConfig.glyphsUrl,
    sources: {
      basemap: source(basemap),
      main: { ...source(main), promoteId: 'id' },
      extra: source(extra),
    },
    layers: mapStyleLayers,
  }
}
