import { createRoot } from 'solid-js'
import type { Map as MapLibreMap } from 'maplibre-gl'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useMapDrawing, type MapDrawingOptions } from './use_map_drawing'

const draws = vi.hoisted(() => {
  class FakeDraw {
    static all: FakeDraw[] = []
    options: { modes: { options?: unknown; constructor: { name: string } }[] }
    mode = ''
    snapshot: { type: 'Feature'; id: string | number; geometry: unknown; properties: Record<string, unknown> }[] = []
    started = false
    stopped = false
    finishListeners: ((id: string | number, context: { mode: string }) => void)[] = []
    selectionListeners: Record<string, ((id: string | number) => void)[]> = { select: [], deselect: [] }
    constructor(options: FakeDraw['options']) {
      this.options = options
      FakeDraw.all.push(this)
    }
    start() {
      this.started = true
    }
    stop() {
      this.stopped = true
    }
    setMode(mode: string) {
      this.mode = mode
    }
    on(event: string, fn: FakeDraw['finishListeners'][number]) {
      if (event === 'finish') this.finishListeners.push(fn)
      else this.selectionListeners[event]?.push(fn as (id: string | number) => void)
    }
    removeFeatures(ids: (string | number)[]) {
      this.snapshot = this.snapshot.filter((f) => !ids.includes(f.id))
    }
    /** The selection mode selects (or deselects) a feature. */
    select(id: string | number, event = 'select') {
      for (const fn of this.selectionListeners[event]) fn(id)
    }
    getSnapshot() {
      return this.snapshot
    }
    clear() {
      this.snapshot = []
    }
    /** The user finishes a shape. */
    finish(id: string | number, mode: string, coordinates: number[][]) {
      const type = mode === 'linestring' ? 'LineString' : 'Polygon'
      this.snapshot.push({
        type: 'Feature',
        id,
        geometry: { type, coordinates: type === 'Polygon' ? [coordinates] : coordinates },
        properties: { mode },
      })
      for (const fn of this.finishListeners) fn(id, { mode })
    }
  }
  const mode = (name: string) =>
    class {
      options: unknown
      constructor(options?: unknown) {
        this.options = options
      }
      static modeName = name
    }
  return {
    FakeDraw,
    module: {
      TerraDraw: FakeDraw,
      TerraDrawPolygonMode: mode('polygon'),
      TerraDrawRectangleMode: mode('rectangle'),
      TerraDrawCircleMode: mode('circle'),
      TerraDrawLineStringMode: mode('linestring'),
      TerraDrawSelectMode: mode('select'),
    },
  }
})

vi.mock('terra-draw', () => draws.module)
vi.mock('terra-draw-maplibre-gl-adapter', () => ({ TerraDrawMapLibreGLAdapter: class {} }))

const map = {} as MapLibreMap
const latest = () => draws.FakeDraw.all[draws.FakeDraw.all.length - 1]
// About 111 m of a meridian.
const northLine = [
  [106.6, 10.8],
  [106.6, 10.801],
]

function mount(options: MapDrawingOptions = {}) {
  let dispose!: () => void
  const drawing = createRoot((d) => ((dispose = d), useMapDrawing(options)))
  return { drawing, dispose }
}

function press(key: string, target: EventTarget = document.body, init: KeyboardEventInit = {}) {
  target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, ...init }))
}

describe('useMapDrawing', () => {
  let mapArea: HTMLElement
  beforeEach(() => {
    draws.FakeDraw.all = []
    mapArea = document.body.appendChild(document.createElement('div'))
    vi.spyOn(console, 'error').mockImplementation(() => undefined)
  })
  afterEach(() => {
    vi.restoreAllMocks()
    document.body.innerHTML = ''
  })

  it('does nothing before it is started', () => {
    const onModeChange = vi.fn()
    const { drawing, dispose } = mount({ onModeChange })
    press('3')
    drawing.changeMode('polygon')
    drawing.clearAllShapes()
    drawing.destroy()
    expect([drawing.mode(), drawing.isInitialized(), onModeChange.mock.calls.length]).toEqual(['static', false, 0])
    dispose()
  })

  it('starts in static mode with snapping for polygons and lines, and records finished shapes', () => {
    const onShapeCreated = vi.fn()
    const { drawing, dispose } = mount({ onShapeCreated })
    drawing.initDraw(map)
    const draw = latest()
    expect([draw.started, draw.mode, drawing.isInitialized()]).toEqual([true, 'static', true])
    const options = Object.fromEntries(
      draw.options.modes.map((m) => [(m.constructor as unknown as { modeName: string }).modeName, m.options]),
    )
    expect(options.polygon).toEqual({ snapping: { toCoordinate: true, toLine: true } })
    expect(options.linestring).toEqual({ snapping: { toCoordinate: true, toLine: true } })

    draw.finish(7, 'linestring', northLine)
    // A finish for a feature the snapshot does not hold adds nothing.
    draw.finishListeners.forEach((fn) => fn('missing', { mode: 'polygon' }))
    expect(drawing.shapes()).toHaveLength(1)
    const [line] = drawing.shapes()
    expect(line).toMatchObject({ id: '7', type: 'linestring', geometry: { type: 'LineString' }, measurements: { length: 111.2 } })
    expect(onShapeCreated).toHaveBeenCalledWith(line)
    dispose()
  })

  it.each<[string, string, () => EventTarget, KeyboardEventInit | undefined, string]>([
    ['a digit on the page', '3', () => document.body, undefined, 'circle'],
    ['a digit with a modifier held', '5', () => document.body, { ctrlKey: true }, 'linestring'],
    ['a digit in a text field', '3', () => document.body.appendChild(document.createElement('input')), undefined, 'rectangle'],
    ['a digit in a text area', '4', () => document.body.appendChild(document.createElement('textarea')), undefined, 'rectangle'],
    ['a digit in a select', '4', () => document.body.appendChild(document.createElement('select')), undefined, 'rectangle'],
    [
      'a digit in an editable element',
      '4',
      () => {
        const el = document.body.appendChild(document.createElement('div'))
        el.contentEditable = 'true'
        // jsdom does not compute isContentEditable.
        Object.defineProperty(el, 'isContentEditable', { value: true })
        return el
      },
      undefined,
      'rectangle',
    ],
    ['Escape', 'Escape', () => document.body, undefined, 'static'],
    ['another key', 'x', () => document.body, undefined, 'rectangle'],
  ])('keyboard: %s', (_, key, target, init, expected) => {
    const { drawing, dispose } = mount()
    drawing.initDraw(map)
    drawing.changeMode('rectangle')
    press(key, target(), init)
    expect([drawing.mode(), latest().mode]).toEqual([expected, expected])
    dispose()
  })

  // The map's part of the page (its tab's button, toolbar and map) keeps a digit: the mode changes
  // and nothing after this listener hears the key, so the composer's stray-key rule cannot take it.
  it.each<[string, () => Element, KeyboardEventInit, boolean, boolean]>([
    ['from the map tab', () => mapArea.appendChild(document.createElement('button')), {}, true, true],
    ['from the map tab with Ctrl held', () => mapArea.appendChild(document.createElement('button')), { ctrlKey: true }, true, false],
    ['from elsewhere on the page', () => document.body.appendChild(document.createElement('button')), {}, true, false],
    ['from the map tab before the drawing starts', () => mapArea.appendChild(document.createElement('button')), {}, false, false],
  ])('a digit %s', (_, target, init, started, kept) => {
    const { drawing, dispose } = mount({ ownsFocus: (element) => mapArea.contains(element) })
    if (started) drawing.initDraw(map)
    const pageHeard = vi.fn()
    document.addEventListener('keydown', pageHeard)
    const event = new KeyboardEvent('keydown', { key: '3', bubbles: true, cancelable: true, ...init })
    target().dispatchEvent(event)
    document.removeEventListener('keydown', pageHeard)
    expect([drawing.mode(), event.defaultPrevented, pageHeard.mock.calls.length]).toEqual([
      started ? 'circle' : 'static',
      kept,
      kept ? 0 : 1,
    ])
    dispose()
  })

  it('keeps the shapes on Escape and removes them all on clear', () => {
    const { drawing, dispose } = mount()
    drawing.initDraw(map)
    latest().finish(1, 'linestring', northLine)
    press('Escape')
    expect(drawing.shapes()).toHaveLength(1)
    drawing.clearAllShapes()
    expect([drawing.shapes(), latest().snapshot]).toEqual([[], []])
    dispose()
  })

  it('deletes the selected shape on Delete or Backspace, and the page keeps the key', () => {
    const onShapeDeleted = vi.fn()
    const { drawing, dispose } = mount({ onShapeDeleted })
    drawing.initDraw(map)
    const draw = latest()
    draw.finish(1, 'linestring', northLine)
    draw.finish(2, 'linestring', northLine)
    // Nothing selected: the keys are the page's.
    press('Delete')
    expect(drawing.shapes()).toHaveLength(2)

    draw.select(2)
    expect(drawing.selectedShapeId()).toBe('2')
    const pageSeen = vi.fn()
    window.addEventListener('keydown', pageSeen)
    const typed = document.body.appendChild(document.createElement('input'))
    press('Backspace', typed)
    expect(drawing.shapes()).toHaveLength(2)
    press('Backspace')
    window.removeEventListener('keydown', pageSeen)
    expect([drawing.shapes().map((s) => s.id), draw.snapshot.map((f) => f.id), drawing.selectedShapeId()]).toEqual([['1'], [1], undefined])
    expect(onShapeDeleted).toHaveBeenCalledWith('2')
    expect(pageSeen).toHaveBeenCalledTimes(1) // the text field's Backspace only

    draw.select(1)
    draw.select(1, 'deselect')
    press('Delete')
    expect(drawing.shapes()).toHaveLength(1)
    drawing.deleteShape('1')
    expect([drawing.shapes(), draw.snapshot]).toEqual([[], []])
    dispose()
  })

  it('stops on destroy and starts a new drawing without the old shapes on the next map', () => {
    const { drawing, dispose } = mount()
    drawing.initDraw(map)
    const first = latest()
    first.finish(1, 'linestring', northLine)
    drawing.destroy()
    expect([first.stopped, drawing.isInitialized(), drawing.shapes().length]).toEqual([true, false, 1])
    drawing.initDraw(map)
    expect(latest()).not.toBe(first)
    expect([drawing.isInitialized(), drawing.shapes(), drawing.mode()]).toEqual([true, [], 'static'])
    dispose()
  })

  it('stops the drawing and the shortcuts with its owner', () => {
    const { drawing, dispose } = mount()
    drawing.initDraw(map)
    const draw = latest()
    dispose()
    expect(draw.stopped).toBe(true)
    press('3')
    expect(draw.mode).toBe('static')
  })
})
