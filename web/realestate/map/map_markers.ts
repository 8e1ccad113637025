// Listing markers: which ones can be drawn, and where the map should fly when the set of markers
// moves elsewhere.

export interface MapMarker {
  id: string
  lat: number
  lon: number
  price?: number
  title?: string
}

/** Degrees added around the centre of a marker box that is narrower than this. */
export const REFIT_MARGIN = 0.01

/** West, south, east, north in degrees. */
export type Bounds = [number, number, number, number]

const usable = (value: unknown): value is number => typeof value === 'number' && !Number.isNaN(value) && value !== 0

/** Coordinates inside Vietnam's box; anything else (a text, 0, NaN, elsewhere) is not drawn. */
export function isValidMarker(marker: { lat?: unknown; lon?: unknown }): boolean {
  const { lat, lon } = marker
  return usable(lat) && usable(lon) && lat >= 8 && lat <= 24 && lon >= 102 && lon <= 115
}

/** The box of the markers, widened so each side is at least twice the margin. */
export function markerBounds(markers: readonly MapMarker[]): Bounds {
  let [west, south, east, north] = [Infinity, Infinity, -Infinity, -Infinity]
  for (const m of markers) {
    west = Math.min(west, m.lon)
    east = Math.max(east, m.lon)
    south = Math.min(south, m.lat)
    north = Math.max(north, m.lat)
  }
  if (east - west < REFIT_MARGIN || north - south < REFIT_MARGIN) {
    const [cx, cy] = [(west + east) / 2, (south + north) / 2]
    west = Math.min(west, cx - REFIT_MARGIN)
    south = Math.min(south, cy - REFIT_MARGIN)
    east = Math.max(east, cx + REFIT_MARGIN)
    north = Math.max(north, cy + REFIT_MARGIN)
  }
  return [west, south, east, north]
}

const boxArea = ([w, s, e, n]: Bounds) => (e - w) * (n - s)

/** Intersection area over the smaller box's area; 0 without overlap (touching edges included). */
export function boundsOverlapRatio(previous: Bounds | undefined, next: Bounds): number {
  if (!previous) return 0
  const west = Math.max(previous[0], next[0])
  const south = Math.max(previous[1], next[1])
  const east = Math.min(previous[2], next[2])
  const north = Math.min(previous[3], next[3])
  const smaller = Math.min(boxArea(previous), boxArea(next))
  if (east <= west || north <= south || smaller === 0) return 0
  return ((east - west) * (north - south)) / smaller
}

export function refitZoom(span: number): number {
  return Math.min(15, Math.max(1, Math.floor(Math.log2(360 / span)) - 1))
}

export interface RefitPlan {
  bounds: Bounds
  /** Where to fly, when the markers moved far enough from the previous box. */
  flight?: { center: [number, number]; zoom: number }
}

/** The refit for a non-empty list of valid markers after the box of the last refit. */
export function planRefit(previous: Bounds | undefined, markers: readonly MapMarker[]): RefitPlan {
  const bounds = markerBounds(markers)
  if (boundsOverlapRatio(previous, bounds) >= 0.5) return { bounds }
  if (markers.length === 1) return { bounds, flight: { center: [markers[0].lon, markers[0].lat], zoom: 14 } }
  const [w, s, e, n] = bounds
  return { bounds, flight: { center: [(w + e) / 2, (s + n) / 2], zoom: refitZoom(Math.max(e - w, n - s)) } }
}
