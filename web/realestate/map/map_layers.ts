// The layers the map view adds on top of the style once the map has loaded: the hover highlight of
// a sub-parcel and its parcel, and the measurement labels of a clicked parcel.
import type { AddLayerObject, FilterSpecification } from 'maplibre-gl'
import { highlightedSubparcelColour } from './map_style'

export const MEASUREMENT_SOURCE = 'measurement'
export const HOVER_LAYERS = { subparcel: 'subparcel-highlighted', parcel: 'parcel-outline-highlighted' } as const
/** The filter that matches no feature. */
export const NOTHING: FilterSpecification = ['==', '$id', -1]

const FONT = ['Noto Sans Regular']

export const highlightLayers: AddLayerObject[] = [
  {
    id: HOVER_LAYERS.subparcel,
    type: 'fill',
    source: 'extra',
    'source-layer': 'subparcels',
    minzoom: 17,
    paint: { 'fill-color': highlightedSubparcelColour as never, 'fill-opacity': 0.4 },
    filter: NOTHING,
  },
  {
    id: HOVER_LAYERS.parcel,
    type: 'line',
    source: 'extra',
    'source-layer': 'parcels',
    minzoom: 17,
    paint: { 'line-color': '#000', 'line-width': ['interpolate', ['linear'], ['zoom'], 17, 2, 20, 3] },
    filter: NOTHING,
  },
]

export const measurementLayers: AddLayerObject[] = [
  {
    id: 'highlight-selected',
    type: 'line',
    source: MEASUREMENT_SOURCE,
    paint: { 'line-width': 2, 'line-color': '#0004ff', 'line-opacity': 1 },
    layout: { 'line-cap': 'round', 'line-join': 'round' },
  },
  {
    id: 'highlight-length-symbol',
    type: 'symbol',
    source: MEASUREMENT_SOURCE,
    paint: { 'text-color': 'black', 'text-halo-color': 'white', 'text-halo-width': 2 },
    layout: { 'text-font': FONT, 'text-size': 12, 'symbol-placement': 'line-center', 'text-field': ['get', 'length'], 'symbol-spacing': 1 },
    filter: ['==', '$type', 'LineString'],
  },
  {
    id: 'highlight-area-symbol',
    type: 'symbol',
    source: MEASUREMENT_SOURCE,
    paint: { 'text-color': '#0004ff', 'text-halo-color': 'white', 'text-halo-width': 2 },
    layout: {
      'text-font': FONT,
      'text-size': 14,
      'symbol-placement': 'point',
      'text-field': ['get', 'area'],
      'symbol-spacing': 1,
      'text-anchor': 'center',
    },
    filter: ['==', '$type', 'Point'],
  },
]
