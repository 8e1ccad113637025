// Labels of a clicked parcel: the length of every edge and the area of every sub-parcel.
import { area } from '@turf/area'
import { booleanPointInPolygon } from '@turf/boolean-point-in-polygon'
import { center } from '@turf/center'
import { featureCollection } from '@turf/helpers'
import { length } from '@turf/length'
import { lineSegment } from '@turf/line-segment'
import { union } from '@turf/union'
import type { Feature, FeatureCollection, LineString, MultiPolygon, Point, Polygon } from 'geojson'

export type Shape = Feature<Polygon | MultiPolygon>
export type MeasurementLabel = Feature<LineString | Point>

export const emptyMeasurement = (): FeatureCollection<LineString | Point> => featureCollection([])

/** Rounded to the nearest 0.01 and written without trailing zeros. */
const hundredths = (value: number) => String(Math.round(value * 100) / 100)

/** Every edge as a two-point line with the shape's properties and its `length` ("12.5m"). */
export function edgeLengthLabels(shape: Shape): Feature<LineString>[] {
  return lineSegment(shape).features.map((edge) => ({
    ...edge,
    properties: { ...edge.properties, length: `${hundredths(length(edge, { units: 'meters' }))}m` },
  }))
}

/** The centre of the shape's box, with its `area` ("600 m²"). */
export function areaLabelPoint(shape: Shape): Feature<Point> {
  const point = center(shape)
  return { ...point, properties: { area: `${hundredths(area(shape))} m²`, type: 'point' } }
}

/** The area point when it lies in the shape (on its edge counts), then the edge lengths. */
function shapeLabels(shape: Shape): MeasurementLabel[] {
  const point = areaLabelPoint(shape)
  return [...(booleanPointInPolygon(point, shape) ? [point] : []), ...edgeLengthLabels(shape)]
}

/** One shape from the pieces tile borders cut a sub-parcel into. */
export function mergePieces(pieces: Shape[]): Shape | undefined {
  if (pieces.length <= 1) return pieces[0]
  return union(featureCollection(pieces)) ?? pieces[0]
}

const isShape = (f: Feature): f is Shape => f.geometry?.type === 'Polygon' || f.geometry?.type === 'MultiPolygon'

/**
 * The labels of a parcel from the clicked sub-parcel and the loaded sub-parcel pieces of the same
 * parcel. Without pieces, the clicked sub-parcel alone (when it is a shape; otherwise nothing).
 */
export function parcelMeasurement(clicked: Feature, pieces: Feature[]): FeatureCollection<LineString | Point> | undefined {
  if (pieces.length === 0) return isShape(clicked) ? featureCollection(shapeLabels(clicked)) : undefined
  const groups = new Map<unknown, Shape[]>()
  for (const piece of pieces) {
    if (!isShape(piece)) continue
    groups.set(piece.id, [...(groups.get(piece.id) ?? []), piece])
  }
  const labels: MeasurementLabel[] = []
  for (const group of groups.values()) {
    const merged = mergePieces(group)
    if (merged) labels.push(...shapeLabels(merged))
  }
  return featureCollection(labels)
}
