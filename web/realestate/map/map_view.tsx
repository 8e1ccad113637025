// The real-estate map: the gateway's style with the parcel hover highlight, the measurement labels
// of a clicked parcel, listing markers that the view refits to, and the report of where the map is.
import { createEffect, createMemo, createSignal, on, onCleanup, onMount, Show, type Accessor, type JSX } from 'solid-js'
import type { GeoJSONSource, Map as MapLibreMap, MapLayerMouseEvent, Marker, RequestParameters } from 'maplibre-gl'
import type { Feature } from 'geojson'
import { isGatewayUrl } from './map_config'
import { highlightLayers, HOVER_LAYERS, MEASUREMENT_SOURCE, measurementLayers, NOTHING } from './map_layers'
import { isMapFailure } from './map_failures'
import { defaultMapViewport, type MapViewport } from '../../shell/layout'
import { isValidMarker, planRefit, type Bounds, type MapMarker } from './map_markers'
import { maplibregl } from './maplibre_runtime'
import { emptyMeasurement, parcelMeasurement } from './parcel_measurement'
import { drawSettlingFrame } from './settling_frame'
import { useMapStyle } from './use_map_style'

export const MAP_TEXTS = {
  styleFailed: 'Không thể tải cấu hình bản đồ. Vui lòng thử lại sau.',
  mapFailed: 'Không thể tải bản đồ. Vui lòng thử lại sau.',
  initFailed: 'Không thể khởi tạo bản đồ.',
  retry: 'Thử lại',
}

export interface MapViewProps {
  accessToken?: Accessor<string | null | undefined>
  markers?: MapMarker[]
  highlightedId?: string | null
  /**
   * The listing the user chose, whose marker is drawn highlighted as well: the hover highlight
   * ends when the pointer goes elsewhere (to another tab and back, say), the choice does not.
   */
  selectedId?: string | null
  focusOnId?: string | null
  onMarkerClick?: (id: string) => void
  onMarkerHover?: (id: string | undefined) => void
  onFocusComplete?: () => void
  initialViewport?: MapViewport | null
  onViewportChange?: (viewport: MapViewport) => void
  drawingEnabled?: boolean
  /**
   * Whether a click on a parcel measures it; absent counts as true. A drawing tool that is in use
   * owns the map's clicks, so its owner turns this off meanwhile.
   */
  parcelClicks?: boolean
  onMapReady?: (map: MapLibreMap) => void
  /** Offered as a button under a failure message; the owner makes a new view. */
  onRetry?: () => void
  isActive?: boolean
  class?: string
}

const FLIGHT_MS = 1000

/**
 * Keeps the map the size of its container while the container has one. MapLibre's own tracking
 * sizes a map whose container measures nothing (its tab hidden) to 400 × 300, and a flight under
 * way then ends with its target where the middle of the old size was: back in view, the chosen
 * listing lay off the middle, under its own panel. A hidden map keeps the size it was drawn at.
 */
function followContainerSize(m: MapLibreMap, box: HTMLElement): (() => void) | undefined {
  if (typeof ResizeObserver === 'undefined') return undefined
  const observer = new ResizeObserver(() => {
    const width = box.clientWidth
    const height = box.clientHeight
    if (width === 0 || height === 0) return
    const canvas = m.getCanvas()
    if (canvas.clientWidth === width && canvas.clientHeight === height) return
    // Drawn at once, as the library's own tracking does: a resized canvas is blank until drawn.
    m.resize()
    m.redraw()
  })
  observer.observe(box)
  return () => observer.disconnect()
}

export function MapView(props: MapViewProps): JSX.Element {
  const mapStyle = useMapStyle(() => props.accessToken?.())
  let container: HTMLDivElement | undefined
  let map: MapLibreMap | undefined
  let tornDown = false
  let markerObjects: Marker[] = []
  let previousBounds: Bounds | undefined
  let stopFollowingSize: (() => void) | undefined
  let skipFirstRefit = props.initialViewport != null
  let measurement = emptyMeasurement()
  let loaded = false
  const [loading, setLoading] = createSignal(true)
  const [errorText, setErrorText] = createSignal<string>()
  // The zoom the map stopped at last and how many parcels it has measured, on the root element for
  // tests that drive the map by hand.
  const [stoppedZoom, setStoppedZoom] = createSignal<number>()
  const [measured, setMeasured] = createSignal(0)

  const validMarkers = createMemo(() => (props.markers ?? []).filter(isValidMarker))

  /**
   * The map exists, is ours, has fired "load" and gives its style document (before "load" the library
   * gives none rather than failing). The style alone loads before the map does: markers arriving
   * then would spend the first refit, which an initial position skips, and "load" would fly away
   * from that position.
   */
  function usable(): MapLibreMap | undefined {
    if (!map || tornDown || !loaded) return undefined
    try {
      return map.getStyle() ? map : undefined
    } catch {
      return undefined
    }
  }

  function transformRequest(url: string): RequestParameters {
    // The access token and cookies go to the gateway only, whatever other host a style names.
    if (!isGatewayUrl(url)) return { url }
    const token = props.accessToken?.()
    return { url, headers: token ? { Authorization: `Bearer ${token}` } : {}, credentials: 'include' }
  }

  function handleMouseMove(event: MapLayerMouseEvent) {
    try {
      const m = usable()
      const feature = event.features?.[0]
      if (!m || !feature) return
      m.getCanvas().style.cursor = 'pointer'
      m.setFilter(HOVER_LAYERS.subparcel, ['==', '$id', feature.id as number])
      m.setFilter(HOVER_LAYERS.parcel, ['==', '$id', feature.properties?.gid])
    } catch (error) {
      console.error('[MapView] Error in handleMouseMove:', error)
    }
  }

  function handleMouseLeave() {
    try {
      const m = usable()
      if (!m) return
      m.getCanvas().style.cursor = ''
      m.setFilter(HOVER_LAYERS.subparcel, NOTHING)
      m.setFilter(HOVER_LAYERS.parcel, NOTHING)
    } catch (error) {
      console.error('[MapView] Error in handleMouseLeave:', error)
    }
  }

  function handleClick(event: MapLayerMouseEvent) {
    try {
      if (props.parcelClicks === false) return
      const m = usable()
      const clicked = event.features?.[0]
      const gid = clicked?.properties?.gid
      if (!m || !clicked || gid === undefined || gid === null) return
      const pieces = m.querySourceFeatures('extra', { sourceLayer: 'subparcels', filter: ['==', ['get', 'gid'], gid] })
      const next = parcelMeasurement(clicked as unknown as Feature, pieces as unknown as Feature[])
      if (!next) return
      measurement = next
      setMeasured((n) => n + 1)
      try {
        ;(m.getSource(MEASUREMENT_SOURCE) as GeoJSONSource | undefined)?.setData(measurement)
      } catch (error) {
        console.error('[MapView] Error updating measurement source:', error)
      }
    } catch (error) {
      console.error('[MapView] Error in handleClick:', error)
    }
  }

  const isHighlighted = (id: string) => id === props.highlightedId || id === props.selectedId

  function drawMarkers() {
    const m = usable()
    if (!m) return
    try {
      for (const marker of markerObjects) marker.remove()
      markerObjects = []
      for (const item of validMarkers()) {
        const el = document.createElement('div')
        el.className = 'map-marker'
        el.classList.toggle('map-marker--highlighted', isHighlighted(item.id))
        el.dataset.id = item.id
        el.addEventListener('mouseenter', () => props.onMarkerHover?.(item.id))
        el.addEventListener('mouseleave', () => props.onMarkerHover?.(undefined))
        el.addEventListener('click', () => props.onMarkerClick?.(item.id))
        markerObjects.push(new maplibregl.Marker({ element: el, anchor: 'center' }).setLngLat([item.lon, item.lat]).addTo(m))
      }
    } catch (error) {
      console.error('[MapView] Error updating markers:', error)
    }
  }

  function refit() {
    try {
      const m = usable()
      const markers = validMarkers()
      if (!m || markers.length === 0) {
        previousBounds = undefined
        return
      }
      if (skipFirstRefit) {
        skipFirstRefit = false
        return
      }
      const plan = planRefit(previousBounds, markers)
      previousBounds = plan.bounds
      if (plan.flight) m.flyTo({ center: plan.flight.center, zoom: plan.flight.zoom, duration: FLIGHT_MS })
    } catch (error) {
      console.error('[MapView] Error flying to bounds:', error)
    }
  }

  function onLoad() {
    if (tornDown || !map) return
    loaded = true
    setLoading(false)
    const m = map
    try {
      for (const layer of highlightLayers) m.addLayer(layer)
      m.addSource(MEASUREMENT_SOURCE, { type: 'geojson', data: measurement })
      for (const layer of measurementLayers) m.addLayer(layer)
      m.on('mousemove', 'subparcels', handleMouseMove)
      m.on('mouseleave', 'subparcels', handleMouseLeave)
      m.on('click', 'subparcels', handleClick)
      if (props.drawingEnabled) props.onMapReady?.(m)
      m.on('moveend', () => {
        if (tornDown) return
        const { lng, lat } = m.getCenter()
        const viewport: MapViewport = { center: [lng, lat], zoom: m.getZoom() }
        setStoppedZoom(viewport.zoom)
        props.onViewportChange?.(viewport)
      })
    } catch (error) {
      console.error('[MapView] Error setting up map layers:', error)
    }
    drawMarkers()
    refit()
    // A row chosen while the map was loading is flown to now.
    flyToFocus(props.focusOnId)
  }

  function createMap(style: NonNullable<ReturnType<typeof mapStyle.style>>) {
    try {
      map = new maplibregl.Map({
        container: container!,
        style,
        center: props.initialViewport?.center ?? defaultMapViewport().center,
        zoom: props.initialViewport?.zoom ?? defaultMapViewport().zoom,
        transformRequest,
        trackResize: false,
      })
      stopFollowingSize = followContainerSize(map, container!)
      drawSettlingFrame(map)
      map.addControl(new maplibregl.NavigationControl(), 'bottom-right')
      map.on('load', onLoad)
      map.on('error', (event: { error?: { message?: string } }) => {
        console.error('Map error:', event.error)
        const message = event.error?.message
        // A tile the gateway does not have is a hole in the map, not a failure of the map.
        if (message && !message.includes('404')) {
          setErrorText(MAP_TEXTS.mapFailed)
          setLoading(false)
        }
      })
    } catch (error) {
      console.error('[MapView] Error initializing map:', error)
      setErrorText(MAP_TEXTS.initFailed)
      setLoading(false)
    }
  }

  // The map is made once, from the first style; a later style (a new token) does not rebuild it.
  createEffect(() => {
    const style = mapStyle.style()
    if (style && container && !map && !tornDown) createMap(style)
  })
  createEffect(on(validMarkers, drawMarkers, { defer: true }))
  // A highlight only restyles the markers: replacing the element under the pointer (the hovered
  // marker is the highlighted one) made WebKit drop the next press on it, so a click selected nothing.
  createEffect(
    on(
      () => [props.highlightedId, props.selectedId],
      () => {
        for (const marker of markerObjects) {
          const el = marker.getElement()
          el.classList.toggle('map-marker--highlighted', isHighlighted(el.dataset.id ?? ''))
        }
      },
      { defer: true },
    ),
  )
  createEffect(on(validMarkers, refit, { defer: true }))
  function flyToFocus(id: string | null | undefined) {
    if (id === undefined || id === null) return
    try {
      const m = usable()
      const target = validMarkers().find((marker) => marker.id === id)
      if (!m || !target) return
      m.flyTo({ center: [target.lon, target.lat], zoom: 16, duration: FLIGHT_MS })
      props.onFocusComplete?.()
    } catch (error) {
      console.error('[MapView] Error focusing on marker:', error)
    }
  }
  createEffect(on(() => props.focusOnId, flyToFocus, { defer: true }))

  function onRejection(event: PromiseRejectionEvent) {
    if (tornDown || !isMapFailure(event.reason)) return
    event.preventDefault()
    console.error('[MapView] Caught unhandled promise rejection:', event.reason)
    tearDown()
    // The map is gone for good: say so, where the map was, rather than leave a frozen picture.
    setErrorText(MAP_TEXTS.mapFailed)
    setLoading(false)
  }

  function tearDown() {
    tornDown = true
    stopFollowingSize?.()
    stopFollowingSize = undefined
    try {
      for (const marker of markerObjects) marker.remove()
    } catch (error) {
      console.error('[MapView] Error removing markers:', error)
    }
    markerObjects = []
    try {
      map?.remove()
    } catch (error) {
      console.error('[MapView] Error removing map:', error)
    }
    map = undefined
  }

  onMount(() => window.addEventListener('unhandledrejection', onRejection))
  onCleanup(() => {
    window.removeEventListener('unhandledrejection', onRejection)
    tearDown()
  })

  function dropOutsideCaret(event: PointerEvent) {
    const selection = window.getSelection()
    const root = event.currentTarget as HTMLElement
    if (selection && selection.rangeCount > 0 && !root.contains(selection.anchorNode)) selection.removeAllRanges()
  }

  const styleFailed = () => mapStyle.error() !== undefined
  // A style that cannot be loaded ends the wait for the map as well.
  const busy = () => mapStyle.isLoading() || (loading() && !styleFailed() && errorText() === undefined)
  const message = () => (styleFailed() ? MAP_TEXTS.styleFailed : errorText())
  const overlays = () => props.isActive !== false

  return (
    <div
      data-component="map-view"
      data-zoom={stoppedZoom()}
      data-measured={measured()}
      // The map's own keys (+, −, arrows) and the drawing digits stay with the map rather than go to
      // the composer as stray typing.
      data-prevent-autofocus
      // MapLibre stops a press on the map from moving the page's text caret, and WebKit sends typed
      // characters to the caret's editable element (the composer) even while the map has the focus.
      onPointerDown={dropOutsideCaret}
      class={`relative h-full w-full ${props.class ?? ''}`.trim()}
    >
      {/* MapLibre's own style makes the container position: relative, so it is sized, not placed. */}
      <div ref={container} data-slot="map-container" class="h-full w-full" />
      <Show when={overlays() && busy()}>
        <div data-slot="map-loading" class="absolute inset-0 z-10 flex items-center justify-center bg-background-base/80">
          <div class="size-8 animate-spin rounded-full border-4 border-icon-info-base border-t-transparent" />
        </div>
      </Show>
      <Show when={overlays() && !busy() && message()}>
        {(text) => (
          <div
            data-slot="map-message"
            class="absolute inset-0 z-10 flex flex-col items-center justify-center gap-4 bg-background-base/80 text-text-weak"
          >
            <p>{text()}</p>
            <Show when={props.onRetry}>
              <button
                type="button"
                data-slot="map-retry"
                class="rounded border border-border-base bg-surface-base px-4 py-2 hover:bg-surface-raised-base-hover"
                onClick={() => props.onRetry?.()}
              >
                {MAP_TEXTS.retry}
              </button>
            </Show>
          </div>
        )}
      </Show>
    </div>
  )
}
