import { render, screen } from '@solidjs/testing-library'
import { createSignal } from 'solid-js'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeMap, fakeMaplibre, mapLibraryError, rejectUnhandled, stubTileDocuments } from './fake_maplibre'
import SessionMapTab from './session_map_tab'

vi.mock('./maplibre_runtime', () => ({ maplibregl: fakeMaplibre }))
vi.mock('../../shell/auth', () => ({ useAuth: () => ({ accessToken: () => 'tok' }) }))

const drawings = vi.hoisted(() => {
  const all: { stopped: boolean; mode: string }[] = []
  class FakeDraw {
    stopped = false
    mode = ''
    constructor() {
      all.push(this)
    }
    start() {}
    stop() {
      this.stopped = true
    }
    setMode(mode: string) {
      this.mode = mode
    }
    on() {}
    getSnapshot() {
      return []
    }
    clear() {}
  }
  const mode = class {}
  return {
    all,
    module: {
      TerraDraw: FakeDraw,
      TerraDrawPolygonMode: mode,
      TerraDrawRectangleMode: mode,
      TerraDrawCircleMode: mode,
      TerraDrawLineStringMode: mode,
      TerraDrawSelectMode: mode,
    },
  }
})
vi.mock('terra-draw', () => drawings.module)
vi.mock('terra-draw-maplibre-gl-adapter', () => ({ TerraDrawMapLibreGLAdapter: class {} }))

const settle = () => new Promise((r) => setTimeout(r, 0))
const toolbar = () => document.querySelector('[data-component="map-drawing-toolbar"]')
const errorPanel = () => document.querySelector('[data-slot="map-error"]')
const tabRoot = () => document.querySelector('[data-component="session-map-tab"]')
/** A press in the window focuses the button first; "Thử lại" goes with it. */
const pressFocused = (button: HTMLElement) => {
  button.focus()
  button.click()
}

async function mountTab() {
  const [active, setActive] = createSignal(true)
  const result = render(() => <SessionMapTab isActive={active} />)
  await settle()
  FakeMap.latest().fire('load')
  return { ...result, setActive }
}

// Kobalte's tooltips make each mount slow in jsdom; a loaded machine needs more than the default.
describe('SessionMapTab', { timeout: 20_000 }, () => {
  beforeEach(() => {
    FakeMap.all = []
    drawings.all.length = 0
    stubTileDocuments()
    for (const level of ['log', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined)
  })
  afterEach(() => {
    vi.unstubAllGlobals()
    vi.restoreAllMocks()
    document.body.innerHTML = ''
  })

  it('starts drawing once the map has loaded, and keeps map and drawing while hidden', async () => {
    const { setActive } = await mountTab()
    expect(toolbar()).not.toBeNull()
    expect(drawings.all).toHaveLength(1)
    document.querySelector<HTMLButtonElement>('[data-mode="polygon"]')!.click()
    setActive(false)
    expect(toolbar()).toBeNull()
    // The digit shortcuts work while the map is out of sight too.
    window.dispatchEvent(new KeyboardEvent('keydown', { key: '3' }))
    setActive(true)
    expect(document.querySelector('[data-mode="circle"]')?.getAttribute('aria-pressed')).toBe('true')
    expect([FakeMap.all.length, FakeMap.latest().removed, drawings.all[0].stopped]).toEqual([1, false, false])
  })

  it('keeps a digit pressed on its toolbar or on its button in the bar from the rest of the page', async () => {
    await mountTab()
    const trigger = document.body.appendChild(document.createElement('button'))
    trigger.dataset.tab = 'map'
    const elsewhere = document.body.appendChild(document.createElement('button'))
    const heard: string[] = []
    document.addEventListener('keydown', (event) => heard.push(event.key))
    for (const [target, key] of [
      [document.querySelector('[data-mode="static"]')!, '2'],
      [trigger, '4'],
      [elsewhere, '5'],
    ] as const)
      target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }))
    expect([drawings.all[0].mode, heard]).toEqual(['linestring', ['5']])
  })

  it.each([
    ['the drawing library', new Error('terra-draw: feature not found')],
    ['the map library, named only in its stack', mapLibraryError("undefined is not an object (evaluating 'this.style.getLayer')")],
  ])(
    'replaces the map with the error panel on a failure of %s, and starts afresh on retry with the focus in the tab',
    async (_, reason) => {
      await mountTab()
      const event = rejectUnhandled(reason)
      expect(event.defaultPrevented).toBe(true)
      expect(errorPanel()?.textContent).toContain('Không thể tải bản đồ')
      const first = FakeMap.latest()
      expect(first.removed).toBe(true)
      expect(toolbar()).toBeNull()

      pressFocused(screen.getByText('Thử lại'))
      await settle()
      expect(errorPanel()).toBeNull()
      expect(document.activeElement).toBe(tabRoot())
      expect(drawings.all[0].stopped).toBe(true)
      const second = FakeMap.latest()
      expect(second).not.toBe(first)
      expect(toolbar()).toBeNull()
      second.fire('load')
      expect(toolbar()).not.toBeNull()
      expect(drawings.all).toHaveLength(2)
    },
  )

  it('leaves a rejection of anything else to the page', async () => {
    await mountTab()
    expect(rejectUnhandled(new Error('Could not save the style settings')).defaultPrevented).toBe(false)
    expect([errorPanel(), FakeMap.latest().removed]).toEqual([null, false])
  })

  it('retries a refused style once the gateway takes the token, the focus staying in the tab', async () => {
    stubTileDocuments(401)
    render(() => <SessionMapTab />)
    await settle()
    expect(screen.getByText('Không thể tải cấu hình bản đồ. Vui lòng thử lại sau.')).toBeTruthy()
    expect(FakeMap.all).toHaveLength(0)
    stubTileDocuments(200)
    pressFocused(screen.getByText('Thử lại'))
    await settle()
    expect(FakeMap.all).toHaveLength(1)
    expect(screen.queryByText(/Không thể/)).toBeNull()
    expect(document.activeElement).toBe(tabRoot())
  })

  it('shows neither spinner nor message while hidden', async () => {
    stubTileDocuments(401)
    render(() => <SessionMapTab isActive={() => false} />)
    await settle()
    expect(document.querySelector('[data-slot="map-loading"], [data-slot="map-message"]')).toBeNull()
  })
})
