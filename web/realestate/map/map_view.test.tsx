import { render, screen } from '@solidjs/testing-library'
import { createSignal } from 'solid-js'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeMap, fakeMaplibre, mapLibraryError, rejectUnhandled, stubTileDocuments } from './fake_maplibre'
import { mapConfig } from './map_config'
import type { MapMarker } from './map_markers'
import { MapView, type MapViewProps } from './map_view'

vi.mock('./maplibre_runtime', () => ({ maplibregl: fakeMaplibre }))

const settle = () => new Promise((r) => setTimeout(r, 0))
const marker = (id: string, lon: number, lat: number): MapMarker => ({ id, lon, lat, price: 1, title: id })

/** A view with a token, its map made from the style and, unless told otherwise, loaded. */
async function mountView(props: Partial<MapViewProps> = {}, load = true) {
  const result = render(() => <MapView accessToken={() => 'tok'} {...props} />)
  await settle()
  const map = FakeMap.latest()
  if (load) map.fire('load')
  return { ...result, map }
}

/** A sub-parcel of parcel 1, about 11 m square. */
const square = {
  type: 'Feature',
  id: 5,
  properties: { gid: 1 },
  geometry: {
    type: 'Polygon',
    coordinates: [
      [
        [0, 0],
        [0.0001, 0],
        [0.0001, 0.0001],
        [0, 0.0001],
        [0, 0],
      ],
    ],
  },
}

const markerIds = (map: FakeMap) => map.markers.map((m) => m.element.dataset.id)

describe('MapView', () => {
  beforeEach(() => {
    FakeMap.all = []
    stubTileDocuments()
    for (const level of ['log', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined)
  })
  afterEach(() => {
    vi.unstubAllGlobals()
    vi.restoreAllMocks()
    document.body.innerHTML = ''
  })

  it('makes one map at the default place, and sends the token and cookies to the gateway only', async () => {
    const [token, setToken] = createSignal('first')
    render(() => <MapView accessToken={token} />)
    await settle()
    expect(FakeMap.all).toHaveLength(1)
    const map = FakeMap.latest()
    expect(map.options).toMatchObject({ center: [106.6297, 10.8231], zoom: 11 })
    const transform = map.options.transformRequest as (url: string) => unknown
    const tile = `${mapConfig.gatewayOrigin}/main/17/1/2.pbf`
    expect(transform(tile)).toEqual({ url: tile, headers: { Authorization: 'Bearer first' }, credentials: 'include' })
    // The token is read at each request.
    setToken('second')
    expect(transform(tile)).toEqual({ url: tile, headers: { Authorization: 'Bearer second' }, credentials: 'include' })
    expect(transform('https://tiles.example.com/api/tiles/main/1/2/3.pbf')).toEqual({
      url: 'https://tiles.example.com/api/tiles/main/1/2/3.pbf',
    })
    await settle()
    expect(FakeMap.all).toHaveLength(1)
  })

  it('covers itself with a spinner until the map has loaded, then adds its own layers', async () => {
    const onMapReady = vi.fn()
    const { container, map } = await mountView({ onMapReady }, false)
    expect(container.querySelector('[data-slot="map-loading"]')).not.toBeNull()
    map.fire('load')
    expect(container.querySelector('[data-slot="map-loading"]')).toBeNull()
    expect(map.layers.map((l) => l.id)).toEqual([
      'subparcel-highlighted',
      'parcel-outline-highlighted',
      'source:measurement',
      'highlight-selected',
      'highlight-length-symbol',
      'highlight-area-symbol',
    ])
    expect(onMapReady).not.toHaveBeenCalled()
  })

  it('hands the loaded map over when drawing is enabled', async () => {
    const onMapReady = vi.fn()
    const { map } = await mountView({ drawingEnabled: true, onMapReady })
    expect(onMapReady).toHaveBeenCalledWith(map)
  })

  it('draws the valid markers that came before the load and flies to a lone one', async () => {
    const markers = [
      marker('a', 106.7, 10.8),
      marker('zero', 106.7, 0),
      { ...marker('text', 106.7, 10.8), lat: '10.8' as unknown as number },
    ]
    const { map } = await mountView({ markers }, false)
    expect(map.markers).toHaveLength(0)
    map.fire('load')
    expect(markerIds(map)).toEqual(['a'])
    expect(map.markers[0].lngLat).toEqual([106.7, 10.8])
    expect(map.flyTo).toHaveBeenCalledWith({ center: [106.7, 10.8], zoom: 14, duration: 1000 })
  })

  it('restyles the markers on a highlight, keeping their elements, and reports pointer and clicks', async () => {
    const [highlighted, setHighlighted] = createSignal<string | null>(null)
    const onMarkerHover = vi.fn()
    const onMarkerClick = vi.fn()
    const { map } = await mountView({
      markers: [marker('a', 106.6, 10.8), marker('b', 106.61, 10.81)],
      get highlightedId() {
        return highlighted()
      },
      onMarkerHover,
      onMarkerClick,
    })
    const before = map.markers.map((m) => m.element)
    setHighlighted('b')
    expect(map.markers.map((m) => m.element.className)).toEqual(['map-marker', 'map-marker map-marker--highlighted'])
    expect(map.markers.map((m) => m.element)).toEqual(before)
    const b = map.markers[1].element
    b.dispatchEvent(new MouseEvent('mouseenter'))
    b.dispatchEvent(new MouseEvent('mouseleave'))
    b.dispatchEvent(new MouseEvent('click'))
    expect(onMarkerHover.mock.calls).toEqual([['b'], [undefined]])
    expect(onMarkerClick).toHaveBeenCalledWith('b')
  })

  it('keeps the chosen listing highlighted beside the hovered one, and after the pointer leaves', async () => {
    const [highlighted, setHighlighted] = createSignal<string | undefined>('b')
    const [selected, setSelected] = createSignal<string | undefined>('a')
    const { map } = await mountView({
      markers: [marker('a', 106.6, 10.8), marker('b', 106.61, 10.81), marker('c', 106.62, 10.82)],
      get highlightedId() {
        return highlighted()
      },
      get selectedId() {
        return selected()
      },
    })
    const lit = () => map.markers.filter((m) => m.element.classList.contains('map-marker--highlighted')).map((m) => m.element.dataset.id)
    expect(lit()).toEqual(['a', 'b'])
    setHighlighted(undefined)
    expect(lit()).toEqual(['a'])
    setSelected('c')
    expect(lit()).toEqual(['c'])
    setSelected(undefined)
    expect(lit()).toEqual([])
  })

  it('keeps the initial position for the first list, and flies on the next list even with the same markers', async () => {
    const list = () => [marker('a', 106.6, 10.8), marker('b', 106.7, 10.9)]
    const [markers, setMarkers] = createSignal(list())
    const { map } = await mountView({
      initialViewport: { center: [106.5, 10.5], zoom: 13 },
      get markers() {
        return markers()
      },
    })
    expect(map.options).toMatchObject({ center: [106.5, 10.5], zoom: 13 })
    expect(map.flyTo).not.toHaveBeenCalled()
    setMarkers(list())
    expect(map.flyTo).toHaveBeenCalledTimes(1)
    // Markers that stay where they were keep the map still.
    setMarkers(list())
    expect(map.flyTo).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['before its style has loaded', false],
    ['once its style has loaded, before the map has', true],
  ])('keeps a stored position when the markers arrive after the map is made, %s', async (_, styleLoaded) => {
    const [markers, setMarkers] = createSignal<MapMarker[]>([])
    const { map } = await mountView(
      {
        initialViewport: { center: [106.5, 10.5], zoom: 13 },
        get markers() {
          return markers()
        },
      },
      false,
    )
    if (styleLoaded) map.loadStyle()
    setMarkers([marker('a', 106.6, 10.8), marker('b', 106.7, 10.9)])
    expect(map.markers).toHaveLength(0)
    map.fire('load')
    expect(markerIds(map)).toEqual(['a', 'b'])
    expect(map.flyTo).not.toHaveBeenCalled()
  })

  it('flies to a focused marker at zoom 16, and ignores an id that names no marker', async () => {
    const [focus, setFocus] = createSignal<string | null>(null)
    const onFocusComplete = vi.fn()
    const { map } = await mountView({
      initialViewport: { center: [106.6, 10.8], zoom: 11 },
      markers: [marker('a', 106.6, 10.8), marker('b', 106.7, 10.9)],
      get focusOnId() {
        return focus()
      },
      onFocusComplete,
    })
    setFocus('nobody')
    expect(map.flyTo).not.toHaveBeenCalled()
    expect(onFocusComplete).not.toHaveBeenCalled()
    setFocus('b')
    expect(map.flyTo).toHaveBeenCalledWith({ center: [106.7, 10.9], zoom: 16, duration: 1000 })
    expect(onFocusComplete).toHaveBeenCalledTimes(1)
  })

  it('flies to a marker chosen while the map was loading once it has loaded, after its refit', async () => {
    const onFocusComplete = vi.fn()
    const [focus, setFocus] = createSignal<string | null>(null)
    const { map } = await mountView(
      {
        markers: [marker('a', 106.6, 10.8), marker('b', 106.7, 10.9)],
        get focusOnId() {
          return focus()
        },
        onFocusComplete,
      },
      false,
    )
    setFocus('b')
    expect(map.flyTo).not.toHaveBeenCalled()
    map.fire('load')
    expect(map.flyTo).toHaveBeenLastCalledWith({ center: [106.7, 10.9], zoom: 16, duration: 1000 })
    expect(onFocusComplete).toHaveBeenCalledTimes(1)
  })

  it('keeps a hidden map at the size it was drawn at, and follows its container to a new size', async () => {
    const observers: Array<() => void> = []
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(callback: () => void) {
          observers.push(callback)
        }
        observe() {}
        disconnect() {}
      },
    )
    const { map, container } = await mountView()
    expect(map.options.trackResize).toBe(false)
    const box = container.querySelector<HTMLElement>('[data-slot="map-container"]')!
    const size = (element: HTMLElement, width: number, height: number) => {
      Object.defineProperty(element, 'clientWidth', { configurable: true, value: width })
      Object.defineProperty(element, 'clientHeight', { configurable: true, value: height })
    }
    const observed = () => observers.forEach((callback) => callback())
    size(map.canvas, 910, 580)
    for (const [width, height, resized] of [
      [0, 0, 0], // its tab hidden
      [910, 580, 0], // shown again at the size it was drawn at
      [700, 580, 1], // the side panel made narrower
    ] as const) {
      size(box, width, height)
      observed()
      expect(map.resize, `${width} × ${height}`).toHaveBeenCalledTimes(resized)
      expect(map.redraw).toHaveBeenCalledTimes(resized)
    }
  })

  it('reports where the map stopped', async () => {
    const onViewportChange = vi.fn()
    const { map } = await mountView({ onViewportChange })
    map.center = { lng: 106.65, lat: 10.85 }
    map.zoom = 15.5
    map.fire('moveend')
    expect(onViewportChange).toHaveBeenCalledWith({ center: [106.65, 10.85], zoom: 15.5 })
  })

  it('highlights the hovered sub-parcel and its parcel, and measures a clicked parcel', async () => {
    const { map } = await mountView()
    map.fire('mousemove:subparcels', { features: [{ id: 13290, properties: { gid: 1329 } }] })
    expect(map.canvas.style.cursor).toBe('pointer')
    expect(map.filters).toEqual({ 'subparcel-highlighted': ['==', '$id', 13290], 'parcel-outline-highlighted': ['==', '$id', 1329] })
    map.fire('mouseleave:subparcels')
    expect(map.canvas.style.cursor).toBe('')
    expect(map.filters).toEqual({ 'subparcel-highlighted': ['==', '$id', -1], 'parcel-outline-highlighted': ['==', '$id', -1] })

    map.querySourceFeatures.mockReturnValue([square])
    map.fire('click:subparcels', { features: [square] })
    expect(map.querySourceFeatures).toHaveBeenCalledWith('extra', { sourceLayer: 'subparcels', filter: ['==', ['get', 'gid'], 1] })
    const labels = map.sources.measurement.setData.mock.calls[0][0]
    expect(labels.features.map((f: { geometry: { type: string } }) => f.geometry.type)).toEqual([
      'Point',
      'LineString',
      'LineString',
      'LineString',
      'LineString',
    ])
    // A click on a feature without a parcel id changes nothing.
    map.fire('click:subparcels', { features: [{ ...square, properties: {} }] })
    expect(map.sources.measurement.setData).toHaveBeenCalledTimes(1)
  })

  it('leaves a click to a drawing tool in use: no parcel is measured meanwhile', async () => {
    const [parcelClicks, setParcelClicks] = createSignal(false)
    const { map } = await mountView({
      get parcelClicks(): boolean {
        return parcelClicks()
      },
    })
    map.querySourceFeatures.mockReturnValue([square])
    map.fire('click:subparcels', { features: [square] })
    expect(map.sources.measurement.setData).not.toHaveBeenCalled()
    setParcelClicks(true)
    map.fire('click:subparcels', { features: [square] })
    expect(map.sources.measurement.setData).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['a missing tile', 'AJAXError: Not Found (404): https://gw/main/1/2/3.pbf', null],
    ['another failure', 'Could not load image', 'Không thể tải bản đồ. Vui lòng thử lại sau.'],
  ])('shows a map error for %s', async (_, message, shown) => {
    const { map, container } = await mountView()
    map.fire('error', { error: new Error(message) })
    expect(container.querySelector('[data-slot="map-message"]')?.textContent ?? null).toBe(shown)
  })

  it('shows the style failure with a retry for its owner, and no overlay while inactive', async () => {
    stubTileDocuments(401)
    const onRetry = vi.fn()
    const [active, setActive] = createSignal(false)
    render(() => <MapView accessToken={() => 'tok'} onRetry={onRetry} isActive={active()} />)
    await settle()
    expect(FakeMap.all).toHaveLength(0)
    expect(screen.queryByText(/Không thể/)).toBeNull()
    setActive(true)
    expect(screen.getByText('Không thể tải cấu hình bản đồ. Vui lòng thử lại sau.')).toBeTruthy()
    screen.getByText('Thử lại').click()
    expect(onRetry).toHaveBeenCalledTimes(1)
  })

  it('keeps the spinner while there is no token and asks the gateway for nothing', async () => {
    const fetch = vi.fn()
    vi.stubGlobal('fetch', fetch)
    const { container } = render(() => <MapView accessToken={() => null} />)
    await settle()
    expect(fetch).not.toHaveBeenCalled()
    expect(container.querySelector('[data-slot="map-loading"]')).not.toBeNull()
  })

  it('ends itself on a rejection from the map library and leaves other rejections alone', async () => {
    const { map, container } = await mountView({ markers: [marker('a', 106.6, 10.8)] })
    const unrelated = rejectUnhandled(new Error('Failed to apply the style of the theme'))
    expect(unrelated.defaultPrevented).toBe(false)
    expect(map.removed).toBe(false)
    const captured = rejectUnhandled(mapLibraryError("undefined is not an object (evaluating 'this.style.getLayer')"))
    expect(captured.defaultPrevented).toBe(true)
    expect(map.removed).toBe(true)
    expect(map.markers).toHaveLength(0)
    expect(container.querySelector('[data-slot="map-message"]')?.textContent).toBe('Không thể tải bản đồ. Vui lòng thử lại sau.')
  })

  it('removes its markers and its map when disposed', async () => {
    const { map, unmount } = await mountView({ markers: [marker('a', 106.6, 10.8)] })
    unmount()
    expect(map.removed).toBe(true)
    expect(map.markers).toHaveLength(0)
    expect(rejectUnhandled(mapLibraryError('maplibre failure')).defaultPrevented).toBe(false)
  })
})
