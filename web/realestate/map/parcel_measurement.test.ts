import type { Feature, Polygon } from 'geojson'
import { describe, expect, it } from 'vitest'
import { mergePieces, parcelMeasurement, type Shape } from './parcel_measurement'

// Metres to degrees on the equator, where a degree of latitude and of longitude are the same length.
const m = (metres: number) => metres / ((6_371_008.8 * Math.PI) / 180)

function box(id: number, west: number, south: number, east: number, north: number, properties = { gid: 7 }): Feature<Polygon> {
  const ring = [
    [m(west), m(south)],
    [m(east), m(south)],
    [m(east), m(north)],
    [m(west), m(north)],
    [m(west), m(south)],
  ]
  return { type: 'Feature', id, properties, geometry: { type: 'Polygon', coordinates: [ring] } }
}

const lengths = (labels: Feature[]) => labels.filter((f) => f.geometry.type === 'LineString').map((f) => f.properties!.length)
const areas = (labels: Feature[]) => labels.filter((f) => f.geometry.type === 'Point').map((f) => f.properties!.area)

describe('parcel measurement', () => {
  it('labels a lone sub-parcel with its area, then its edges, keeping its properties', () => {
    const parcel = box(70, 0, 0, 20, 30)
    const labels = parcelMeasurement(parcel, [])!.features
    expect(labels[0].geometry.type).toBe('Point')
    expect(labels[0].properties).toEqual({ area: '600 m²', type: 'point' })
    expect(lengths(labels)).toEqual(['20m', '30m', '20m', '30m'])
    expect(labels[1].properties).toMatchObject({ gid: 7 })
  })

  it('writes lengths to the hundredth without trailing zeros', () => {
    expect(lengths(parcelMeasurement(box(1, 0, 0, 12.5, 7.257), [])!.features)).toEqual(['12.5m', '7.26m', '12.5m', '7.26m'])
  })

  it('leaves out the area of an L shape whose box centre lies outside it', () => {
    const ring = [
      [0, 0],
      [20, 0],
      [20, 6],
      [6, 6],
      [6, 30],
      [0, 30],
      [0, 0],
    ].map(([x, y]) => [m(x), m(y)])
    const l: Feature<Polygon> = { type: 'Feature', id: 1, properties: { gid: 3 }, geometry: { type: 'Polygon', coordinates: [ring] } }
    const labels = parcelMeasurement(l, [l])!.features
    expect(areas(labels)).toEqual([])
    expect(lengths(labels)).toEqual(['20m', '6m', '14m', '24m', '6m', '30m'])
  })

  it('counts a point on the edge as inside', () => {
    // A U shape whose box centre lies on the bottom edge of its notch.
    const ring = [
      [0, 0],
      [30, 0],
      [30, 20],
      [20, 20],
      [20, 10],
      [10, 10],
      [10, 20],
      [0, 20],
      [0, 0],
    ].map(([x, y]) => [m(x), m(y)])
    const u: Shape = { type: 'Feature', properties: {}, geometry: { type: 'Polygon', coordinates: [ring] } }
    expect(areas(parcelMeasurement(u, [])!.features)).toEqual(['500 m²'])
  })

  it('merges the pieces tile borders cut a sub-parcel into, and measures every sub-parcel of the parcel', () => {
    const clicked = box(70, 0, 0, 20, 15)
    // Sub-parcel 70 comes from two tiles whose pieces overlap by the tiles' buffer; 71 is whole.
    const pieces = [box(70, 0, 0, 12, 15), box(70, 8, 0, 20, 15), box(71, 0, 15, 20, 30)]
    const labels = parcelMeasurement(clicked, pieces)!.features
    expect(labels.map((f) => f.properties!.area ?? f.properties!.length)).toEqual([
      '300 m²',
      '20m',
      '15m',
      '20m',
      '15m',
      '300 m²',
      '20m',
      '15m',
      '20m',
      '15m',
    ])
  })

  it('gives nothing for a clicked feature that is not a shape and has no pieces', () => {
    const point = { type: 'Feature', properties: { gid: 1 }, geometry: { type: 'Point', coordinates: [0, 0] } } as Feature
    expect(parcelMeasurement(point, [])).toBeUndefined()
  })

  it.each([
    ['no pieces', [], undefined],
    ['one piece', [box(1, 0, 0, 10, 10)], 'itself'],
  ])('mergePieces with %s', (_, pieces, expected) => {
    const merged = mergePieces(pieces)
    expect(merged).toBe(expected === 'itself' ? pieces[0] : undefined)
  })
})
