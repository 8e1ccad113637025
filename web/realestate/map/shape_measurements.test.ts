// Sizes against values worked out by hand on the sphere Turf uses (radius 6,371,008.8 m): along the
// equator and along a meridian a length is R × the angle, and a box between two parallels and two
// meridians covers R² × Δλ × (sin φ₂ − sin φ₁).
import type { Feature, Geometry } from 'geojson'
import { describe, expect, it } from 'vitest'
import { formatArea, formatLength, measureShape } from './shape_measurements'

const R = 6_371_008.8
const rad = (deg: number) => (deg * Math.PI) / 180
/** Degrees of arc along a great circle for a distance in metres. */
const arc = (metres: number) => metres / rad(1) / R

const line = (coordinates: number[][]): Feature<Geometry> => ({
  type: 'Feature',
  properties: {},
  geometry: { type: 'LineString', coordinates },
})
const polygon = (ring: number[][]): Feature<Geometry> => ({
  type: 'Feature',
  properties: {},
  geometry: { type: 'Polygon', coordinates: [[...ring, ring[0]]] },
})

describe('measureShape', () => {
  it('measures a line along the equator and along a meridian', () => {
    expect(
      measureShape(
        line([
          [0, 0],
          [arc(1000), 0],
        ]),
        'linestring',
      ),
    ).toEqual({ length: 1000 })
    expect(
      measureShape(
        line([
          [106.6, 0],
          [106.6, arc(250)],
          [106.6, arc(400)],
        ]),
        'linestring',
      ),
    ).toEqual({ length: 400 })
  })

  it('measures a box between two parallels and two meridians', () => {
    const [a, b] = [0.001, 0.002] // degrees of longitude and latitude
    const area = R * R * rad(a) * Math.sin(rad(b))
    const top = 2 * R * Math.asin(Math.cos(rad(b)) * Math.sin(rad(a) / 2))
    const perimeter = R * rad(a) + 2 * R * rad(b) + top
    const box = polygon([
      [0, 0],
      [a, 0],
      [a, b],
      [0, b],
    ])
    for (const mode of ['rectangle', 'polygon']) {
      expect(measureShape(box, mode)).toEqual({ area: Math.round(area * 100) / 100, perimeter: Math.round(perimeter * 100) / 100 })
    }
  })

  it('gives a circle of radius 50 m its radius, area and perimeter', () => {
    const d = arc(50)
    // Four points of the circle; its box is centred on the circle's centre, and the first point is
    // 50 m east of it.
    const circle = polygon([
      [d, 0],
      [0, d],
      [-d, 0],
      [0, -d],
    ])
    expect(measureShape(circle, 'circle')).toEqual({ radius: 50, area: 7853.98, perimeter: 314.16 })
  })

  it('measures nothing for another mode', () => {
    expect(
      measureShape(
        line([
          [0, 0],
          [1, 1],
        ]),
        'static',
      ),
    ).toEqual({})
  })
})

describe('formatLength and formatArea', () => {
  it.each([
    [0, '0.0 m'],
    [12.34, '12.3 m'],
    [50, '50.0 m'],
    [314.16, '314.2 m'],
    [999.96, '1000.0 m'],
    [1000, '1.00 km'],
    [1234.5, '1.23 km'],
  ])('formatLength(%s) is %s', (metres, text) => {
    expect(formatLength(metres)).toBe(text)
  })

  it.each([
    [600, '600.0 m²'],
    [7853.98, '7854.0 m²'],
    [9999.99, '10000.0 m²'],
    [10000, '1.00 ha'],
    [123456, '12.35 ha'],
  ])('formatArea(%s) is %s', (squareMetres, text) => {
    expect(formatArea(squareMetres)).toBe(text)
  })
})
