import { describe, expect, it } from 'vitest'
import { boundsOverlapRatio, isValidMarker, markerBounds, planRefit, type Bounds, type MapMarker } from './map_markers'

const m = (id: string, lon: number, lat: number): MapMarker => ({ id, lon, lat })

describe('listing markers', () => {
  it.each([
    [{ lat: 10.8, lon: 106.6 }, true],
    [{ lat: 8, lon: 102 }, true],
    [{ lat: 24, lon: 115 }, true],
    [{ lat: 0, lon: 106.6 }, false],
    [{ lat: 10.8, lon: 0 }, false],
    [{ lat: 7.9, lon: 106.6 }, false],
    [{ lat: 24.1, lon: 106.6 }, false],
    [{ lat: 10.8, lon: 101.9 }, false],
    [{ lat: 10.8, lon: 115.1 }, false],
    [{ lat: '10.8', lon: 106.6 }, false],
    [{ lat: NaN, lon: 106.6 }, false],
    [{ lat: 10.8 }, false],
    [{ lat: null, lon: 106.6 }, false],
  ])('%j is valid: %s', (marker, valid) => {
    expect(isValidMarker(marker)).toBe(valid)
  })

  it('widens a narrow box to at least 0.02 degree on each side, around its centre', () => {
    const [w, s, e, n] = markerBounds([m('a', 106.6, 10.8), m('b', 106.605, 10.8)])
    expect([w, s, e, n].map((v) => +v.toFixed(6))).toEqual([106.5925, 10.79, 106.6125, 10.81])
    // A wide but flat box only grows in height.
    expect(markerBounds([m('a', 106.0, 10.8), m('b', 106.5, 10.8)]).map((v) => +v.toFixed(6))).toEqual([106, 10.79, 106.5, 10.81])
  })

  it.each<[string, Bounds | undefined, Bounds, number]>([
    ['no previous box', undefined, [0, 0, 1, 1], 0],
    ['same box', [0, 0, 1, 1], [0, 0, 1, 1], 1],
    ['half of the smaller box', [0, 0, 2, 2], [1.5, 0, 2.5, 1], 0.5],
    ['touching edges', [0, 0, 1, 1], [1, 0, 2, 1], 0],
    ['apart', [0, 0, 1, 1], [3, 3, 4, 4], 0],
    ['inside a larger box', [0, 0, 10, 10], [2, 2, 3, 3], 1],
    ['zero area', [0, 0, 1, 0], [0, 0, 1, 1], 0],
  ])('overlap ratio, %s', (_, previous, next, ratio) => {
    expect(boundsOverlapRatio(previous, next)).toBeCloseTo(ratio, 10)
  })

  it.each<[string, MapMarker[], { center: [number, number]; zoom: number }]>([
    ['one marker flies to it at zoom 14', [m('a', 106.7, 10.8)], { center: [106.7, 10.8], zoom: 14 }],
    ['0.005 degree apart: a box of 0.02, zoom 13', [m('a', 106.6, 10.8), m('b', 106.605, 10.8)], { center: [106.6025, 10.8], zoom: 13 }],
    ['spread over 0.1 degree: zoom 10', [m('a', 106.6, 10.8), m('b', 106.7, 10.85)], { center: [106.65, 10.825], zoom: 10 }],
    ['spread over 1 degree: zoom 7', [m('a', 106, 10), m('b', 107, 10.5)], { center: [106.5, 10.25], zoom: 7 }],
    ['across the country: never under zoom 1', [m('a', 102, 8), m('b', 115, 24)], { center: [108.5, 16], zoom: 3 }],
  ])('refit with no previous box: %s', (_, markers, flight) => {
    const plan = planRefit(undefined, markers)
    expect(plan.flight?.zoom).toBe(flight.zoom)
    expect(plan.flight?.center[0]).toBeCloseTo(flight.center[0], 9)
    expect(plan.flight?.center[1]).toBeCloseTo(flight.center[1], 9)
  })

  it('flies only when the new box overlaps the previous one by less than half', () => {
    const first = planRefit(undefined, [m('a', 106.6, 10.8), m('b', 106.7, 10.9)])
    const shifted = planRefit(first.bounds, [m('a', 106.64, 10.8), m('b', 106.74, 10.9)])
    expect(shifted.flight).toBeUndefined()
    expect(shifted.bounds).toEqual([106.64, 10.8, 106.74, 10.9])
    const moved = planRefit(shifted.bounds, [m('a', 106.7, 10.8), m('b', 106.8, 10.9)])
    expect(moved.flight).toBeDefined()
  })
})
