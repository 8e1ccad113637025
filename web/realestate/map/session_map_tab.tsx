// The side panel's map tab: the real-estate map with the drawing tools. It loads no listings and
// keeps no position: each new tab starts at the default centre. A failure of the map or drawing
// libraries replaces the map with a panel that starts a new one.
import { createSignal, ErrorBoundary, onCleanup, onMount, Show, type Accessor, type JSX } from 'solid-js'
import type { Map as MapLibreMap } from 'maplibre-gl'
import { withinTab } from '../../session/side_panel/side_panel_rules'
import { useAuth } from '../../shell/auth'
import { catchFallenFocus } from '../../shell/focus_handover'
import { MapDrawingToolbar } from './map_drawing_toolbar'
import { isMapOrDrawingFailure } from './map_failures'
import { MapView, MAP_TEXTS } from './map_view'
import { useMapDrawing } from './use_map_drawing'

export interface SessionMapTabProps {
  /** Whether the map tab is the side panel's active tab; absent counts as active. */
  isActive?: Accessor<boolean>
  /** The session page's view state; the map keeps none. */
  view?: unknown
}

function MapErrorPanel(props: { onRetry: () => void }): JSX.Element {
  return (
    <div data-slot="map-error" class="flex h-full w-full flex-col items-center justify-center gap-4 text-text-weak">
      <p>Không thể tải bản đồ</p>
      <button
        type="button"
        data-slot="map-error-retry"
        class="rounded border border-border-base bg-surface-base px-4 py-2 hover:bg-surface-raised-base-hover"
        onClick={() => props.onRetry()}
      >
        {MAP_TEXTS.retry}
      </button>
    </div>
  )
}

export default function SessionMapTab(props: SessionMapTabProps): JSX.Element {
  const auth = useAuth()
  const active = () => props.isActive?.() ?? true
  const [error, setError] = createSignal<unknown>()
  const [mapReady, setMapReady] = createSignal(false)
  // Each attempt is a new map view; a retry from the view's own failure message starts the next.
  const [attempt, setAttempt] = createSignal(1)
  let root: HTMLDivElement | undefined
  const drawing = useMapDrawing({
    onShapeCreated: (shape) => console.log('[SessionMapTab] Shape created:', shape),
    onModeChange: (mode) => console.log('[SessionMapTab] Mode changed:', mode),
    // The tab's button in the side panel's bar is the map's too: a digit after a click on it is a mode.
    ownsFocus: (element) => root?.contains(element) === true || withinTab(element, 'map'),
  })

  function onMapReady(map: MapLibreMap) {
    setMapReady(true)
    try {
      drawing.initDraw(map)
    } catch (failure) {
      console.error('[SessionMapTab] Error initializing drawing:', failure)
    }
  }

  function retry() {
    setError(undefined)
    setMapReady(false)
    try {
      drawing.destroy()
    } catch (failure) {
      console.error('[SessionMapTab] Error destroying drawing on retry:', failure)
    }
    setAttempt((n) => n + 1)
    // "Thử lại" goes with its message: the focus stays with the map tab, where a mode digit is the map's.
    catchFallenFocus(root)
  }

  function onRejection(event: PromiseRejectionEvent) {
    if (!isMapOrDrawingFailure(event.reason)) return
    event.preventDefault()
    console.error('[SessionMapTab] Caught unhandled rejection:', event.reason)
    setError(() => event.reason ?? 'unhandled rejection')
  }
  onMount(() => window.addEventListener('unhandledrejection', onRejection))
  onCleanup(() => window.removeEventListener('unhandledrejection', onRejection))

  return (
    <div ref={root} tabIndex={-1} data-component="session-map-tab" class="relative h-full w-full overflow-hidden outline-none">
      <ErrorBoundary
        fallback={(_, reset) => (
          <MapErrorPanel
            onRetry={() => {
              reset()
              retry()
            }}
          />
        )}
      >
        <Show when={error() === undefined} fallback={<MapErrorPanel onRetry={retry} />}>
          <Show when={attempt()} keyed>
            {(_attempt: number) => (
              <MapView
                drawingEnabled
                onMapReady={onMapReady}
                parcelClicks={drawing.mode() === 'static'}
                accessToken={auth.accessToken}
                isActive={active()}
                onRetry={retry}
              />
            )}
          </Show>
          <Show when={active() && mapReady()}>
            <MapDrawingToolbar
              mode={drawing.mode}
              shapes={drawing.shapes}
              isInitialized={drawing.isInitialized}
              onModeChange={drawing.changeMode}
              onClear={drawing.clearAllShapes}
            />
          </Show>
        </Show>
      </ErrorBoundary>
    </div>
  )
}
