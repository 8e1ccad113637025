// A stand-in for MapLibre GL JS in tests (the page's test environment has no WebGL): it records
// what the view asks of the map and lets a test fire the map's events.
import { vi } from 'vitest'

type Handler = (event?: unknown) => void

export class FakeMap {
  static all: FakeMap[] = []
  options: Record<string, unknown>
  loaded = false
  removed = false
  layers: { id: string }[] = []
  sources: Record<string, { setData: ReturnType<typeof vi.fn> }> = {}
  filters: Record<string, unknown> = {}
  canvas = document.createElement('canvas')
  center = { lng: 106.6297, lat: 10.8231 }
  zoom = 11
  markers: FakeMarker[] = []
  flyTo = vi.fn()
  resize = vi.fn()
  redraw = vi.fn()
  /** Asks the library for a frame (the library's own changes and camera steps do). */
  triggerRepaint = vi.fn()
  querySourceFeatures = vi.fn((): unknown[] => [])
  private handlers = new Map<string, Handler[]>()

  constructor(options: Record<string, unknown>) {
    this.options = options
    FakeMap.all.push(this)
  }

  static latest(): FakeMap {
    return FakeMap.all[FakeMap.all.length - 1]
  }

  on(event: string, layerOrHandler: string | Handler, handler?: Handler) {
    const key = typeof layerOrHandler === 'string' ? `${event}:${layerOrHandler}` : event
    const fn = typeof layerOrHandler === 'string' ? handler! : layerOrHandler
    this.handlers.set(key, [...(this.handlers.get(key) ?? []), fn])
    return this
  }

  fire(key: string, event?: unknown) {
    if (key === 'load') this.loaded = true
    for (const fn of this.handlers.get(key) ?? []) fn(event)
  }

  addControl() {
    return this
  }
  /** The style document loads before the map does (see `loadStyle`). */
  styleLoaded = false
  /** As the library does: no style document before the style has loaded (and none once removed), no exception. */
  getStyle() {
    if (!(this.loaded || this.styleLoaded) || this.removed) return undefined
    return {}
  }
  /** The style has loaded while the map's tiles have not: the library's "load" is still to come. */
  loadStyle() {
    this.styleLoaded = true
  }
  addLayer(layer: { id: string }) {
    this.layers.push(layer)
  }
  addSource(id: string) {
    this.sources[id] = { setData: vi.fn() }
    this.layers.push({ id: `source:${id}` })
  }
  getSource(id: string) {
    return this.sources[id]
  }
  setFilter(layer: string, filter: unknown) {
    this.filters[layer] = filter
  }
  getCanvas() {
    return this.canvas
  }
  getCenter() {
    return this.center
  }
  getZoom() {
    return this.zoom
  }
  remove() {
    this.removed = true
  }
}

export class FakeMarker {
  element: HTMLElement
  lngLat?: [number, number]
  map?: FakeMap

  constructor(options: { element: HTMLElement }) {
    this.element = options.element
  }
  getElement() {
    return this.element
  }
  setLngLat(lngLat: [number, number]) {
    this.lngLat = lngLat
    return this
  }
  addTo(map: FakeMap) {
    this.map = map
    map.markers.push(this)
    document.body.append(this.element)
    return this
  }
  remove() {
    if (this.map) this.map.markers = this.map.markers.filter((m) => m !== this)
    this.element.remove()
  }
}

export const fakeMaplibre = { Map: FakeMap, Marker: FakeMarker, NavigationControl: class {} }

/** A gateway that answers the three tile documents. */
export function stubTileDocuments(status = 200) {
  vi.stubGlobal('fetch', async (url: string) => {
    const name = url.split('/').at(-2)
    return new Response(JSON.stringify({ tiles: [`https://cdn.example.com/${name}/{z}/{x}/{y}.pbf`], minzoom: 0, maxzoom: 18 }), { status })
  })
}

/** An unhandled promise rejection as the window reports it. */
export function rejectUnhandled(reason: unknown): Event {
  const event = new Event('unhandledrejection', { cancelable: true })
  Object.assign(event, { reason })
  window.dispatchEvent(event)
  return event
}

/** An error as the map library raises it: its stack runs through the library's chunk. */
export function mapLibraryError(message: string): Error {
  const error = new Error(message)
  error.stack = `getLayer@korth://localhost/assets/maplibre-Blv1jPpH.js:1:2345\nonLoad@korth://localhost/assets/session_map_tab-BJ.js:1:99`
  return error
}
