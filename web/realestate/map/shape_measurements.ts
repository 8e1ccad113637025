// Sizes of drawn shapes and how they read on screen.
import { area } from '@turf/area'
import { center } from '@turf/center'
import { distance } from '@turf/distance'
import { length } from '@turf/length'
import type { Feature, Geometry, Polygon } from 'geojson'

export interface ShapeMeasurements {
  /** Square metres. */
  area?: number
  /** Metres. */
  perimeter?: number
  length?: number
  radius?: number
}

const round2 = (value: number) => Math.round(value * 100) / 100

/** A circle's radius: from the centre of its box to the first point of its outline, in metres. */
export function circleRadius(feature: Feature<Polygon>): number {
  return distance(center(feature), feature.geometry.coordinates[0][0], { units: 'meters' })
}

export function measureShape(feature: Feature<Geometry>, mode: string): ShapeMeasurements {
  switch (mode) {
    case 'circle': {
      const r = circleRadius(feature as Feature<Polygon>)
      return { radius: round2(r), area: round2(Math.PI * r * r), perimeter: round2(2 * Math.PI * r) }
    }
    case 'polygon':
    case 'rectangle':
      return { area: round2(area(feature)), perimeter: round2(length(feature, { units: 'meters' })) }
    case 'linestring':
      return { length: round2(length(feature, { units: 'meters' })) }
    default:
      return {}
  }
}

export function formatLength(metres: number): string {
  return metres >= 1000 ? `${(metres / 1000).toFixed(2)} km` : `${metres.toFixed(1)} m`
}

export function formatArea(squareMetres: number): string {
  return squareMetres >= 10_000 ? `${(squareMetres / 10_000).toFixed(2)} ha` : `${squareMetres.toFixed(1)} m²`
}
