// Drawing on the map with terra-draw: the current mode, the finished shapes with their sizes, the
// digit shortcuts that switch modes, and the deletion of a shape the selection mode selected.
import { createSignal, onCleanup, type Accessor } from 'solid-js'
import type { Map as MapLibreMap } from 'maplibre-gl'
import type { Feature, Geometry } from 'geojson'
import {
  TerraDraw,
  TerraDrawCircleMode,
  TerraDrawLineStringMode,
  TerraDrawPolygonMode,
  TerraDrawRectangleMode,
  TerraDrawSelectMode,
} from 'terra-draw'
import { TerraDrawMapLibreGLAdapter } from 'terra-draw-maplibre-gl-adapter'
import { measureShape, type ShapeMeasurements } from './shape_measurements'

export type DrawingMode = 'static' | 'rectangle' | 'circle' | 'polygon' | 'linestring'

export const drawingModes: { mode: DrawingMode; label: string; shortcut: string }[] = [
  { mode: 'static', label: 'Di chuyển', shortcut: '1' },
  { mode: 'rectangle', label: 'Hình chữ nhật', shortcut: '2' },
  { mode: 'circle', label: 'Hình tròn', shortcut: '3' },
  { mode: 'polygon', label: 'Đa giác', shortcut: '4' },
  { mode: 'linestring', label: 'Đường thẳng', shortcut: '5' },
]

const SHORTCUTS: Record<string, DrawingMode> = {
  ...Object.fromEntries(drawingModes.map((m) => [m.shortcut, m.mode])),
  Escape: 'static',
}

export interface DrawnShape {
  id: string
  type: string
  geometry: Geometry
  measurements: ShapeMeasurements
  createdAt: number
}

export interface MapDrawingOptions {
  onShapeCreated?: (shape: DrawnShape) => void
  /** Called with the id of a shape that was deleted. */
  onShapeDeleted?: (id: string) => void
  onModeChange?: (mode: string) => void
  /**
   * Whether the focused element lies in the map's own part of the page. A mode key pressed there is
   * the map's alone: it is typed nowhere, and no other listener hands it on (to the composer).
   */
  ownsFocus?: (element: Element) => boolean
}

export interface MapDrawing {
  mode: Accessor<string>
  shapes: Accessor<DrawnShape[]>
  isInitialized: Accessor<boolean>
  /** The shape the library's selection mode has selected, if any. */
  selectedShapeId: Accessor<string | undefined>
  initDraw(map: MapLibreMap): void
  deleteShape(id: string): void
  changeMode(mode: string): void
  clearAllShapes(): void
  destroy(): void
}

/** Typing in a field must never switch the drawing mode. */
function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName)
}

function createTerraDraw(map: MapLibreMap): TerraDraw {
  const snapping = { toCoordinate: true, toLine: true }
  return new TerraDraw({
    adapter: new TerraDrawMapLibreGLAdapter({ map }),
    // The library's own static mode (pan and zoom only) is always there.
    modes: [
      new TerraDrawPolygonMode({ snapping }),
      new TerraDrawRectangleMode(),
      new TerraDrawCircleMode(),
      new TerraDrawLineStringMode({ snapping }),
      new TerraDrawSelectMode({
        allowManualDeselection: true,
        flags: {
          polygon: { feature: { draggable: true, coordinates: { midpoints: true, draggable: true, deletable: true } } },
          linestring: { feature: { draggable: true, coordinates: { midpoints: true, draggable: true, deletable: true } } },
          rectangle: { feature: { draggable: true, coordinates: { draggable: true } } },
          circle: { feature: { draggable: true } },
        },
      }),
    ],
  })
}

export function useMapDrawing(options: MapDrawingOptions = {}): MapDrawing {
  const { onShapeCreated, onShapeDeleted, onModeChange, ownsFocus } = options
  const [mode, setMode] = createSignal<string>('static')
  const [shapes, setShapes] = createSignal<DrawnShape[]>([])
  const [isInitialized, setInitialized] = createSignal(false)
  const [selectedShapeId, setSelectedShapeId] = createSignal<string>()
  let draw: TerraDraw | undefined

  function handleFinish(id: string | number, context: { mode: string }) {
    try {
      const feature = draw?.getSnapshot().find((f) => String(f.id) === String(id))
      if (!feature) return
      const shape: DrawnShape = {
        id: String(id),
        type: context.mode,
        geometry: feature.geometry as Geometry,
        measurements: measureShape(feature as Feature<Geometry>, context.mode),
        createdAt: Date.now(),
      }
      setShapes((list) => [...list, shape])
      onShapeCreated?.(shape)
    } catch (error) {
      console.error('[useMapDrawing] Error in handleFinish:', error)
    }
  }

  function initDraw(map: MapLibreMap) {
    if (draw) return
    try {
      const instance = createTerraDraw(map)
      instance.start()
      instance.setMode('static')
      instance.on('finish', handleFinish)
      instance.on('select', (id) => setSelectedShapeId(String(id)))
      instance.on('deselect', () => setSelectedShapeId(undefined))
      draw = instance
      // A drawing on a new map starts empty; shapes of a map that is gone are not on screen.
      setShapes([])
      setMode('static')
      setInitialized(true)
    } catch (error) {
      console.error('[useMapDrawing] Error initializing TerraDraw:', error)
    }
  }

  function changeMode(next: string) {
    if (!draw) return
    try {
      draw.setMode(next)
      setMode(next)
      onModeChange?.(next)
    } catch (error) {
      console.error('[useMapDrawing] Error changing mode:', error)
    }
  }

  function clearAllShapes() {
    if (!draw) return
    try {
      draw.clear()
      setShapes([])
      setSelectedShapeId(undefined)
    } catch (error) {
      console.error('[useMapDrawing] Error clearing shapes:', error)
    }
  }

  function deleteShape(id: string) {
    if (!draw) return
    try {
      const feature = draw.getSnapshot().find((f) => String(f.id) === id)
      if (feature?.id !== undefined) draw.removeFeatures([feature.id])
      setShapes((list) => list.filter((shape) => shape.id !== id))
      if (selectedShapeId() === id) setSelectedShapeId(undefined)
      onShapeDeleted?.(id)
    } catch (error) {
      console.error('[useMapDrawing] Error deleting shape:', error)
    }
  }

  function destroy() {
    if (!draw) return
    try {
      draw.stop()
    } catch (error) {
      console.error('[useMapDrawing] Error stopping draw:', error)
    }
    draw = undefined
    setInitialized(false)
    setSelectedShapeId(undefined)
  }

  // The mode keys act whether or not the map is on screen (a hidden map tab keeps its drawing).
  function onKeyDown(event: KeyboardEvent) {
    if (isTextEntry(event.target)) return
    const selected = selectedShapeId()
    if (selected !== undefined && (event.key === 'Delete' || event.key === 'Backspace')) {
      // The key is the selection's: the page (which hears it after this capturing listener) does
      // nothing else with it.
      event.preventDefault()
      event.stopImmediatePropagation()
      deleteShape(selected)
      return
    }
    const next = SHORTCUTS[event.key]
    if (!next || !draw) return
    changeMode(next)
    const typed = event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey
    if (typed && event.target instanceof Element && ownsFocus?.(event.target)) {
      // Heard first (capturing on the window): the page's stray-typing rule never sees the key, and
      // without a default WebKit types it into no editable element that holds the caret.
      event.preventDefault()
      event.stopImmediatePropagation()
    }
  }

  window.addEventListener('keydown', onKeyDown, true)
  onCleanup(() => {
    window.removeEventListener('keydown', onKeyDown, true)
    destroy()
  })

  return { mode, shapes, isInitialized, selectedShapeId, initDraw, changeMode, clearAllShapes, deleteShape, destroy }
}
