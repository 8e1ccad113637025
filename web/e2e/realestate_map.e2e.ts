// The map and explore tabs where users meet them, in a session's side panel, against the tile
// gateway and account stand-ins. Map: the synthetic district with its parcels, a hovered and a
// clicked parcel, a polygon drawn over parcels and measured alone on opaque panels, the mode digits
// right after the bar's button opened the tab (the session's keys still working there), while the
// tab is hidden and after a click on its tab, and a refused token with its retry; and, with
// the engine as the app sets it up, each finished shape shown and cleared shapes gone at once.
// Explore: the listings with a place as markers, a hovered marker that stays put and opens its
// listing on a click, the detail panel over the whole window, the chosen listing's marker still
// highlighted after a tab switch, a row that flies the map to its listing under an opaque list
// header, "Gửi Chat", and a stored position that the markers do not move. Input is real X input;
// what the map draws is checked in screenshots.
import { By, until, type WebDriver } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { contrastRatio, over, parseColor, type Rgba } from '../shell/ui/theme/contrast'
import { startTileGateway, type TileGateway } from '../../standin/maker-services/src/tiles/tile_gateway'
import { type AppSession, PATIENT, sendX, sendXAtOnce } from './harness'
import { pixelsAt } from './screenshot_pixels'
import { countPixels, GATEWAY_PORT, onDisplay, type Rect, screenshotUntil, waitForMap, whenPortFree } from './map_helpers'
import { serverCall, waitForScript } from './session_driving'
import { boxOf, openSessionWithPanel, openTab, press, pressAsIs, reachable, wheel, windowSize } from './side_panel_driving'
import { ACCOUNT_PORT, launchSignedIn, type SignedInKorth } from './signed_in'

/** Metres per screen pixel at zoom 18 at the district's latitude (MapLibre's world is 512 × 2^z px wide). */
const METRES_PER_PIXEL_Z18 = (40_075_016.7 * Math.cos((10.8231 * Math.PI) / 180)) / (512 * 2 ** 18)
/** The measurement labels' and outlines' blue. */
const MEASUREMENT_BLUE: [number, number, number] = [0, 4, 255]
/** The blue of a drawn shape's outline (the drawing library's own style, 4 px wide). */
const DRAWING_BLUE: [number, number, number] = [63, 151, 224]
const DIGIT_OF_MODE: Record<string, string> = { rectangle: '2', circle: '3' }
const MAP_TAB = '[data-slot="side-panel-layer"][data-tab="map"] [data-component="session-map-tab"]'
const EXPLORE = '[data-slot="side-panel-layer"][data-tab="explore"] [data-component="session-explore-tab"]'

interface ListingRecord {
  id: string | number
  code: string
  tags: Record<string, unknown>
}

const hasPlace = (l: ListingRecord) => {
  const { lat, lon } = l.tags
  return typeof lat === 'number' && typeof lon === 'number' && lat >= 8 && lat <= 24 && lon >= 102 && lon <= 115
}

/** The drawing toolbar of the map tab as a user reads and drives it, with the real pointer. */
function mapDriving(app: () => AppSession) {
  const driver = () => app().driver
  return {
    toolbarText: (slot: string) =>
      driver().executeScript<string | null>(
        `return document.querySelector('[data-component="map-drawing-toolbar"] [data-slot="${slot}"]')?.textContent ?? null`,
      ),
    pressedMode: () =>
      driver().executeScript<string | null>(
        `return document.querySelector('[data-slot="mode"][aria-pressed="true"]')?.dataset.mode ?? null`,
      ),
    click: (x: number, y: number) => sendX(app(), 'mousemove', String(Math.round(x)), String(Math.round(y)), 'click', '1'),
    /** A real click, done once the page has handled it (the library's and the page's own listeners all ran). */
    clickHandled: async (x: number, y: number) => {
      const count = `return window.__e2eClicks ?? 0`
      await driver().executeScript(
        `if (window.__e2eClicks === undefined) { window.__e2eClicks = 0; document.addEventListener('click', () => window.__e2eClicks++, true) }`,
      )
      const before = await driver().executeScript<number>(count)
      sendX(app(), 'mousemove', String(Math.round(x)), String(Math.round(y)), 'click', '1')
      await driver().wait(async () => (await driver().executeScript<number>(count)) > before, PATIENT, 'the click never reached the page')
    },
  }
}

/** A signed-in Korth at 1600 × 1000 with a new session open in the side panel. */
async function launchWithPanel(title: string, env?: Record<string, string>): Promise<SignedInKorth> {
  const korth = await whenPortFree(() => launchSignedIn({ env }))
  // Counting pixels of a whole-window screenshot in the page takes a few seconds.
  await korth.app.driver.manage().setTimeouts({ pageLoad: PATIENT, script: 60_000 })
  await windowSize(korth.app.driver, 1600, 1000)
  await openSessionWithPanel(korth, title)
  return korth
}

const startGateway = () => whenPortFree(() => startTileGateway({ port: GATEWAY_PORT, issuer: `http://127.0.0.1:${ACCOUNT_PORT}` }))

describe('map and explore tabs in the side panel', () => {
  let korth: SignedInKorth
  let gateway: TileGateway
  let app: AppSession
  let driver: WebDriver
  /** The middle of the map on screen, where the district's centre is. */
  let centre: { x: number; y: number }
  /** Where the parcel measured in the first test is on screen. */
  let parcel: { x: number; y: number }

  const server = (method: string, path: string, body?: unknown) => serverCall(korth.server, method, path, body) as Promise<any>
  const { toolbarText, pressedMode, click, clickHandled } = mapDriving(() => app)
  const mapData = (scope: string, key: 'zoom' | 'measured') =>
    driver.executeScript<number>(
      `return Number(document.querySelector(arguments[0] + ' [data-component="map-view"]')?.dataset[arguments[1]] ?? 0)`,
      scope,
      key,
    )
  const text = (css: string) => driver.executeScript<string>(`return document.querySelector(arguments[0])?.textContent ?? ''`, css)
  const draft = () => text('[data-slot="prompt-input-editor"]')
  const colour = (css: string) => {
    const parsed = parseColor(css)
    if (!parsed) throw new Error(`not a colour: ${css}`)
    return parsed
  }
  /** What a marker looks like and what lies over its middle, for a failure's message. */
  const markerState = (css: string) =>
    driver.executeScript<unknown>(
      `const el = document.querySelector(arguments[0])
       if (!el) return { marker: 'gone' }
       const r = el.getBoundingClientRect(), at = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)
       return { classes: el.className, scale: getComputedStyle(el, '::before').scale, rect: [r.x, r.y, r.width, r.height],
                atMiddle: at ? at.tagName + '.' + at.className + ' ' + (at.dataset?.id ?? '') : null,
                selectedRow: document.querySelector('[data-selected], tr[aria-selected="true"]')?.getAttribute('data-id') ?? null,
                map: ((c) => {
                  if (!c) return null
                  const box = c.getBoundingClientRect(), canvas = c.querySelector('canvas')
                  return { box: [box.x, box.y, box.width, box.height], canvas: canvas ? [canvas.style.width, canvas.style.height] : null,
                           zoom: c.closest('[data-component="map-view"]')?.dataset.zoom }
                })(el.closest('[data-slot="map-container"]')) }`,
      css,
    )
  /** How far a marker's middle lies from its map's middle, in pixels along x plus y, and both middles. */
  const offMiddle = async (css: string) => {
    const middle = await driver.executeScript<{ marker: number[]; map: number[] }>(
      `const mid = (el) => { const r = el.getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)] }
       const marker = document.querySelector(arguments[0])
       return marker ? { marker: mid(marker), map: mid(marker.closest('[data-slot="map-container"]')) } : null`,
      css,
    )
    if (!middle) return { distance: Infinity, middles: 'no marker' }
    return {
      distance: Math.abs(middle.marker[0] - middle.map[0]) + Math.abs(middle.marker[1] - middle.map[1]),
      middles: JSON.stringify(middle),
    }
  }
  /** Where the middle of the element is once it has stood still for 20 frames (the map may be flying). */
  const restingAt = (css: string) =>
    driver.executeAsyncScript<{ x: number; y: number }>(
      `const [css, done] = arguments
       const at = () => { const r = document.querySelector(css).getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 } }
       let last = at(), still = 0
       const look = () => { const now = at(); still = Math.abs(now.x - last.x) + Math.abs(now.y - last.y) < 0.5 ? still + 1 : 0; last = now
                            still >= 20 ? done(now) : requestAnimationFrame(look) }
       requestAnimationFrame(look)`,
      css,
    )

  beforeAll(async () => {
    gateway = await startGateway()
    korth = await launchWithPanel('Bản đồ trong bảng bên')
    app = korth.app
    driver = app.driver
  }, 300_000)

  afterAll(async () => {
    await korth?.close()
    await gateway?.close()
  })

  it("takes a mode digit pressed right after the bar's button opened the map: the mode changes, the draft stays empty", async () => {
    // The user was in the composer, which has the focus when a session opens.
    await waitForScript(
      driver,
      `return !!document.activeElement?.closest('[data-slot="prompt-input-editor"]')`,
      'the composer lacked the focus',
    )
    await press(app, '[data-open-tab="map"]')
    await waitForMap(driver, MAP_TAB)
    sendX(app, 'key', '2')
    await driver.wait(async () => (await pressedMode()) === 'rectangle', PATIENT, 'the key 2 did not choose the rectangle mode')
    expect(await draft()).toBe('')
    // The button went with the click: the focus it had is the map tab's, not the page's.
    expect(await driver.executeScript<boolean>(`return !!document.activeElement?.closest('[data-tab="map"]')`)).toBe(true)
    await app.screenshot('map-digit-after-open-button')
    // Back to moving the map, for the clicks on parcels below.
    sendX(app, 'key', '1')
    await driver.wait(async () => (await pressedMode()) === 'static', PATIENT, 'the key 1 did not go back to moving the map')
    expect(await draft()).toBe('')
  })

  it("keeps the session's keys with the focus on the map's tab: the panel closes on its key, and typing then reaches the composer", async () => {
    expect(await driver.executeScript<boolean>(`return !!document.activeElement?.closest('[data-tab="map"]')`)).toBe(true)
    const panelShown = () => driver.executeScript<boolean>(`return !!document.querySelector('[data-component="side-panel"]')`)
    sendX(app, 'key', 'ctrl+shift+r')
    await driver.wait(async () => !(await panelShown()), PATIENT, 'the side panel stayed open')
    sendX(app, 'key', 'x')
    await driver.wait(async () => (await draft()) === 'x', PATIENT, 'the letter did not reach the composer')
    sendX(app, 'key', 'BackSpace')
    await driver.wait(async () => (await draft()) === '', PATIENT, 'the draft was not emptied')
    sendX(app, 'key', 'ctrl+shift+r')
    await driver.wait(panelShown, PATIENT, 'the side panel did not open again')
  })

  it('draws the district, highlights a hovered parcel and measures a clicked one', async () => {
    await openTab(app, 'map')
    const rect = await waitForMap(driver, MAP_TAB)
    centre = { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 }
    // Focus the map with a click and zoom in from 11 to 18 with the map's own key, one whole step
    // at a time (a key pressed during a step's animation would be lost).
    click(centre.x, centre.y)
    await waitForScript(driver, `return document.activeElement?.classList.contains('maplibregl-canvas')`, 'the click did not focus the map')
    for (let step = 0; step < 12 && (await mapData(MAP_TAB, 'zoom')) < 18; step++) {
      const from = await mapData(MAP_TAB, 'zoom')
      sendX(app, 'key', 'equal')
      await driver.wait(async () => (await mapData(MAP_TAB, 'zoom')) > from, PATIENT, 'the map did not zoom in')
    }
    expect(await mapData(MAP_TAB, 'zoom')).toBe(18)
    const district = await screenshotUntil(app, 'map-district', { rgb: [0, 0, 255], tolerance: 60, rect, min: 200 })
    expect(district.count).toBeGreaterThanOrEqual(200)

    // The parcel cut by the tile border lies 96 m east and 15 m north of the centre.
    parcel = { x: centre.x + 96 / METRES_PER_PIXEL_Z18, y: centre.y - 15 / METRES_PER_PIXEL_Z18 }
    // The parcels come with tiles of their own, which may still be on their way once the district shows:
    // the pointer rests on the parcel, moving by a pixel as a hand does, until the map shows it can be clicked.
    let nudge = 0
    await driver.wait(
      () => {
        sendX(app, 'mousemove', String(Math.round(parcel.x) + (nudge++ % 2)), String(Math.round(parcel.y)))
        return driver.executeScript<boolean>(`return document.querySelector(arguments[0] + ' canvas').style.cursor === 'pointer'`, MAP_TAB)
      },
      PATIENT,
      'hovering a parcel did not show the pointer',
    )
    sendX(app, 'mousemove', String(Math.round(parcel.x)), String(Math.round(parcel.y)))
    const hovered = await app.screenshot('map-parcel-hover')
    const px = (metres: number) => metres / METRES_PER_PIXEL_Z18
    const middle = { x: parcel.x - px(8), y: parcel.y - px(4), width: px(16), height: px(8) }
    const middleBefore = await countPixels(driver, hovered, MEASUREMENT_BLUE, 60, middle)
    click(parcel.x, parcel.y)
    await driver.wait(async () => (await mapData(MAP_TAB, 'measured')) === 1, PATIENT, 'the click measured nothing')
    const measured = await screenshotUntil(app, 'map-parcel-measurement', {
      rgb: MEASUREMENT_BLUE,
      tolerance: 60,
      rect: middle,
      min: middleBefore + 30,
    })
    expect(measured.count - middleBefore).toBeGreaterThan(30)

    // The window made smaller and back: each time the map takes its container's new size, drawn.
    for (const [width, height] of [
      [1270, 800],
      [1600, 1000],
    ] as const) {
      await windowSize(driver, width, height)
      const box = await waitForScript<Rect>(
        driver,
        `const box = document.querySelector(arguments[0] + ' [data-slot="map-container"]'), canvas = box.querySelector('canvas')
         if (canvas.clientWidth !== box.clientWidth || canvas.clientHeight !== box.clientHeight) return null
         const r = box.getBoundingClientRect()
         return { x: r.x, y: r.y, width: r.width, height: r.height }`,
        `the map did not take its container's size at ${width}×${height}`,
        PATIENT,
        MAP_TAB,
      )
      const drawn = await screenshotUntil(app, `map-district-${width}x${height}`, { rgb: [0, 0, 255], tolerance: 60, rect: box, min: 200 })
      expect(drawn.count, `${width}×${height}`).toBeGreaterThanOrEqual(200)
    }
  })

  it('measures a polygon drawn over parcels alone: its clicks measure no parcel', async () => {
    sendX(app, 'key', '4')
    await driver.wait(async () => (await pressedMode()) === 'polygon', PATIENT, 'the key 4 did not choose the polygon mode')
    const before = await mapData(MAP_TAB, 'measured')
    // A right triangle with 200 px legs over the measured parcel and its neighbours, closed on its first point.
    const side = 200
    const a = { x: parcel.x - 100, y: parcel.y - 60 }
    for (const p of [a, { x: a.x + side, y: a.y }, { x: a.x, y: a.y + side }, a]) await clickHandled(p.x, p.y)
    await driver.wait(async () => (await toolbarText('shape-count')) === '1 hình vẽ', PATIENT, 'the polygon was not finished')
    const area = (await toolbarText('area')) ?? ''
    const metres = side * METRES_PER_PIXEL_Z18
    const expected = (metres * metres) / 2
    const shown = Number(/^Diện tích: ([\d.]+) m²$/.exec(area)?.[1])
    expect(Math.abs(shown - expected) / expected, area).toBeLessThan(0.05)
    expect(await toolbarText('perimeter')).toMatch(/^Chu vi: [\d.]+ m$/)
    expect(await mapData(MAP_TAB, 'measured')).toBe(before)
    await app.screenshot('map-polygon')

    // The toolbar's panels cover the parcels: opaque, their text at 4.5:1 on them (on a button's own
    // surface where it has one).
    const panels = await driver.executeScript<{ slot: string; surface: string; texts: { colour: string; ground: string }[] }[]>(
      `return ['modes', 'shape-count', 'measurements'].map((slot) => {
         const panel = document.querySelector('[data-component="map-drawing-toolbar"] [data-slot="' + slot + '"]')
         const texts = [...panel.querySelectorAll('*')]
           .filter((e) => [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()))
           .map((e) => ({ colour: getComputedStyle(e).color, ground: getComputedStyle(e.closest('button') ?? panel).backgroundColor }))
         return { slot, surface: getComputedStyle(panel).backgroundColor, texts }
       })`,
    )
    const unreadable = panels.flatMap(({ slot, surface, texts }) => {
      const panel: Rgba = colour(surface)
      if (panel.a < 1) return [`${slot} lets the map through: ${surface}`]
      return texts.flatMap((t) => {
        const ground = over(colour(t.ground), panel)
        const ratio = contrastRatio(over(colour(t.colour), ground), ground)
        return ratio < 4.5 ? [`${slot}: ${t.colour} on ${t.ground} ${ratio.toFixed(2)}`] : []
      })
    })
    expect(unreadable).toEqual([])
  })

  it('switches the mode by digit while another tab is shown, and keeps a digit after a click on the map tab from the draft', async () => {
    await openTab(app, 'listings')
    // Outside the map tab a stray digit does both: the hidden map's mode changes, and the page hands
    // the key to the composer.
    sendX(app, 'key', '3')
    await driver.wait(async () => (await draft()) === '3', PATIENT, 'the stray digit did not reach the composer')
    sendX(app, 'key', 'BackSpace')
    await driver.wait(async () => (await draft()) === '', PATIENT, 'the draft was not emptied')
    await openTab(app, 'map')
    await driver.wait(until.elementLocated(By.css('[data-component="map-drawing-toolbar"]')), PATIENT)
    expect(await pressedMode()).toBe('circle')
    expect(await toolbarText('shape-count')).toBe('1 hình vẽ')

    // The map's tab was just clicked, then a toolbar button: each digit is the map's alone.
    const digitSwitches = async (key: string, mode: string) => {
      sendX(app, 'key', key)
      await driver.wait(async () => (await pressedMode()) === mode, PATIENT, `the key ${key} did not choose ${mode}`)
    }
    await digitSwitches('2', 'rectangle')
    await press(app, `${MAP_TAB} [data-mode="polygon"]`)
    await driver.wait(async () => (await pressedMode()) === 'polygon', PATIENT, 'the toolbar button did not choose the polygon mode')
    await digitSwitches('5', 'linestring')
    await digitSwitches('1', 'static')
    expect(await draft()).toBe('')
    expect(await driver.executeScript<boolean>(`return !!document.activeElement?.closest('[data-tab="map"]')`)).toBe(true)
    await app.screenshot('map-digit-after-tab-click')
  })

  it('shows a refused token, and a retry loads the map once the token is taken again', async () => {
    await press(app, '[data-slot="tabs-trigger-wrapper"]:has([id$="-trigger-map"]) [data-slot="tabs-trigger-close-button"] button')
    await driver.wait(async () => (await driver.findElements(By.css(MAP_TAB))).length === 0, PATIENT, 'the map tab stayed')
    gateway.refuseTokens(true)
    await openTab(app, 'map')
    const message = await driver.wait(until.elementLocated(By.css(`${MAP_TAB} [data-slot="map-message"]`)), PATIENT)
    expect(await message.getText()).toContain('Không thể tải cấu hình bản đồ. Vui lòng thử lại sau.')
    await app.screenshot('map-refused')

    gateway.refuseTokens(false)
    await press(app, `${MAP_TAB} [data-slot="map-retry"]`)
    await waitForMap(driver, MAP_TAB)
    // "Thử lại" went with its message; the focus it had stayed with the map tab.
    expect(await driver.executeScript<boolean>(`return !!document.activeElement?.closest('[data-tab="map"]')`)).toBe(true)
    // A new tab starts without drawings.
    expect(await toolbarText('shape-count')).toBeNull()
    expect(gateway.requests.filter((r) => !r.authorized).length).toBeGreaterThan(0)
  })

  it('marks the listings with a place; a hovered marker stays put and a click opens its listing over the whole window', async () => {
    for (const [code, lon, lat] of [
      ['MAP-1', 106.6305, 10.8236],
      ['MAP-2', 106.629, 10.8225],
    ] as const) {
      await server('POST', '/zelvo/listings', {
        code,
        price: 3_200_000_000,
        status: 'active',
        tags: { category: 'sale', address: `${code} Cộng Hòa`, lat, lon, area: 72 },
      })
    }
    const page = (await server('GET', '/zelvo/listings?status=active&limit=100&offset=0')) as { data: ListingRecord[]; total: number }
    const placed = page.data.filter(hasPlace)
    await openTab(app, 'explore')
    await driver.wait(
      async () => (await text('[data-slot="markers-count"]')) === `${placed.length}/${page.total} có vị trí`,
      PATIENT,
      'the count of listings with a place never showed',
    )
    await driver.wait(async () => (await driver.findElements(By.css('.map-marker'))).length === placed.length, PATIENT, 'no markers')
    await driver.wait(
      async () => (await driver.findElements(By.css(`${EXPLORE} [data-slot="map-loading"]`))).length === 0,
      45_000,
      'the explore map did not load',
    )
    // The map may still be flying to the markers: a marker is taken once it has come to rest, one
    // that the map shows (others lie under the drawer).
    await driver.executeAsyncScript(
      `const done = arguments[0]; let last = '', still = 0
       const look = () => { const now = [...document.querySelectorAll('.map-marker')].map((m) => m.style.transform).join()
                            still = now === last ? still + 1 : 0; last = now; still >= 20 ? done() : requestAnimationFrame(look) }
       requestAnimationFrame(look)`,
    )
    const targetId = await driver.executeScript<string>(
      `const shown = [...document.querySelectorAll('.map-marker')].find((m) => {
         const r = m.getBoundingClientRect()
         return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)?.closest('.map-marker') === m
       })
       return shown?.dataset.id`,
    )
    expect(targetId).toBeDefined()
    const target = placed.find((l) => String(l.id) === targetId)!
    const marker = `.map-marker[data-id="${target.id}"]`
    const before = await restingAt(marker)
    sendX(app, 'mousemove', String(Math.round(before.x)), String(Math.round(before.y)))
    await waitForScript(
      driver,
      `return document.querySelector(arguments[0]).matches(':hover')`,
      'the marker is not under the pointer',
      PATIENT,
      marker,
    )
    // It grows (and the explore tab highlights it, which grows it a little more).
    await waitForScript(
      driver,
      `return Number.parseFloat(getComputedStyle(document.querySelector(arguments[0]), '::before').scale) > 1.15`,
      'the marker did not grow under the pointer',
      PATIENT,
      marker,
    )
    const hovered = await restingAt(marker)
    expect(Math.hypot(hovered.x - before.x, hovered.y - before.y)).toBeLessThanOrEqual(3)
    expect(
      await driver.executeScript<boolean>(
        `return !!document.elementFromPoint(arguments[1], arguments[2])?.closest(arguments[0])`,
        marker,
        hovered.x,
        hovered.y,
      ),
    ).toBe(true)
    await app.screenshot('explore-marker-hover')

    sendX(app, 'click', '1')
    const panel = await driver.wait(until.elementLocated(By.css('[data-component="listing-detail-panel"]')), PATIENT)
    await driver.wait(until.elementTextContains(panel, target.code), PATIENT)

    // The panel lies over the side panel's tab bar too: every point of its header and chips row is the panel's.
    const box = (await boxOf(driver, '[data-component="listing-detail-panel"]'))!
    const chips = (await boxOf(driver, '[data-component="listing-detail-panel"] [data-slot="detail-body"] [data-component="re-chip"]'))!
    const bar = (await boxOf(driver, '[data-slot="side-panel-bar"]'))!
    const uncovered = await driver.executeScript<string[]>(
      `const [box, bottom] = arguments, out = []
       for (let y = box.y + 2; y < bottom; y += 6)
         for (let x = box.x + 8; x < box.x + box.width - 8; x += 24) {
           const at = document.elementFromPoint(x, y)
           if (!at?.closest('[data-component="listing-detail-panel"]')) out.push(x + ',' + y + ' ' + (at?.outerHTML.slice(0, 60) ?? 'nothing'))
         }
       return out`,
      box,
      chips.y + chips.height,
    )
    expect(uncovered).toEqual([])
    expect(bar.y + bar.height).toBeLessThan(chips.y + chips.height)
    // A real click there (where the tab bar lies beneath) stays in the panel and leaves the tab as it was.
    await clickHandled(box.x + box.width / 2, bar.y + bar.height / 2)
    expect(await driver.findElements(By.css(`[data-slot="side-panel-layer"][data-tab="explore"]:not([style*="none"])`))).toHaveLength(1)
    await app.screenshot('explore-detail-on-top')
  })

  it('shows the listing panel only while explore is the active tab, and the listing in the middle of the map after a switch during its flight: "Kho hàng" is whole meanwhile', async () => {
    const page = (await server('GET', '/zelvo/listings?status=active&limit=100&offset=0')) as { data: ListingRecord[] }
    let target = page.data.find((l) => l.code === 'MAP-1') ?? page.data[0]
    // "Kho hàng" is opened first: its trigger then lies left in the bar, where the panel does not reach.
    for (const close of await driver.findElements(By.css('[data-slot="detail-close"]'))) await close.click()
    await openTab(app, 'listings')
    await openTab(app, 'explore')
    // A row is chosen and "Kho hàng" pressed as soon as the map has begun its second's flight to the
    // listing. Watched in the page from before the click: whether the markers had begun to move, and
    // whether the flight had ended (it ends with the chosen listing's marker in the middle of the
    // map), when the tab was hidden. Where a loaded machine lands the press after the flight, the
    // other listing is chosen and the press tried again; only a switch inside a flight is checked.
    const trigger = (await boxOf(driver, '[data-component="side-panel"] [data-slot="tabs-trigger"][id$="-trigger-listings"]'))!
    const far = page.data.find((l) => hasPlace(l) && !l.code.startsWith('MAP-'))!
    let chosen: ListingRecord | undefined
    const watches: unknown[] = []
    for (let attempt = 0; attempt < 6 && !chosen; attempt++) {
      const pick = attempt % 2 === 0 ? target : far
      if (attempt > 0) await openTab(app, 'explore')
      await driver.executeScript(
        `const layer = document.querySelector('[data-slot="side-panel-layer"][data-tab="explore"]')
         const box = layer.querySelector('[data-slot="map-container"]'), middle = [box.clientWidth / 2, box.clientHeight / 2]
         const markers = [...layer.querySelectorAll('.map-marker')], from = markers.map((m) => m.style.transform)
         const chosen = layer.querySelector('.map-marker[data-id="' + CSS.escape(arguments[0]) + '"]')
         // A marker's place in the map, from the transform the map gives it on every frame it draws.
         const place = (m) => (/translate\\(([-\\d.]+)px, ([-\\d.]+)px\\)/.exec(m.style.transform) ?? []).slice(1).map(Number)
         const arrived = () => place(chosen).every((at, i) => Math.abs(at - middle[i]) <= 1)
         const watch = window.korthFlightWatch = { began: false, hidden: false, hiddenInFlight: false }
         const look = () => {
           if (markers.some((m, i) => m.style.transform !== from[i])) watch.began = true
           else requestAnimationFrame(look)
         }
         requestAnimationFrame(look)
         const hide = new MutationObserver(() => {
           if (layer.style.display !== 'none') return
           Object.assign(watch, { hidden: true, hiddenInFlight: watch.began && !arrived(), place: place(chosen), middle })
           hide.disconnect()
         })
         hide.observe(layer, { attributes: true, attributeFilter: ['style'] })`,
        String(pick.id),
      )
      await press(app, `${EXPLORE} tr[data-id="${pick.id}"]`)
      await driver.executeAsyncScript(
        `const done = arguments[0]; const look = () => (window.korthFlightWatch.began ? done() : requestAnimationFrame(look)); look()`,
      )
      // The window has the focus from the row's click.
      sendXAtOnce(
        app,
        'mousemove',
        String(Math.round(trigger.x + trigger.width / 2)),
        String(Math.round(trigger.y + trigger.height / 2)),
        'click',
        '1',
      )
      const watch = await waitForScript<{ hiddenInFlight: boolean }>(
        driver,
        `return window.korthFlightWatch.hidden ? window.korthFlightWatch : null`,
        'the explore tab was never hidden',
      )
      watches.push(watch)
      if (watch.hiddenInFlight) chosen = pick
    }
    expect(chosen, `"Kho hàng" was never pressed during a flight: ${JSON.stringify(watches)}`).toBeDefined()
    target = chosen!
    const marker = `${EXPLORE} .map-marker[data-id="${target.id}"]`

    await waitForScript(
      driver,
      `return !document.querySelector('[data-component="listing-detail-panel"]')`,
      'the panel stayed over "Kho hàng"',
    )
    // Where the panel lay, the listings tab is the one under the pointer.
    const tab = (await boxOf(driver, '[data-component="session-listings-tab"]'))!
    const right = { x: tab.x + tab.width - 60, y: tab.y + 60 }
    expect(
      await driver.executeScript<boolean>(
        `return !!document.elementFromPoint(arguments[0], arguments[1])?.closest('[data-component="session-listings-tab"]')`,
        right.x,
        right.y,
      ),
    ).toBe(true)
    await app.screenshot('explore-panel-gone-in-listings')

    await openTab(app, 'explore')
    await driver.wait(
      until.elementTextContains(
        await driver.wait(until.elementLocated(By.css('[data-component="listing-detail-panel"]')), PATIENT),
        target.code,
      ),
      PATIENT,
    )
    // The pointer is on the tab bar, far from the row: the chosen listing's marker is still the
    // highlighted one, in the middle of the map where the flight took it (not under its panel), in
    // the success colour where the map shows it.
    await restingAt(marker)
    expect(await mapData(EXPLORE, 'zoom')).toBe(16)
    const middle = await offMiddle(marker)
    expect(middle.distance, middle.middles).toBeLessThanOrEqual(2)
    const lit = await waitForScript<{ x: number; y: number; fill: string; other: string }>(
      driver,
      `const el = document.querySelector(arguments[0])
       if (!el?.classList.contains('map-marker--highlighted')) return null
       const dot = getComputedStyle(el, '::before')
       const r = el.getBoundingClientRect(), x = r.x + r.width / 2, y = r.y + r.height / 2
       if (Number.parseFloat(dot.scale) < 1.3 || document.elementFromPoint(x, y)?.closest('.map-marker') !== el) return null
       const other = document.querySelector(arguments[1] + ' .map-marker:not(.map-marker--highlighted)')
       return { x, y, fill: dot.backgroundColor, other: other ? getComputedStyle(other, '::before').backgroundColor : '' }`,
      "the chosen listing's marker is not shown highlighted after the tab switch",
      PATIENT,
      marker,
      EXPLORE,
    ).catch(async (error: Error) => {
      throw new Error(`${error.message}: ${JSON.stringify(await markerState(marker))}`)
    })
    expect(lit.fill).not.toBe(lit.other)
    const shot = await app.screenshot('explore-chosen-marker-after-tab-switch')
    const [dot] = await pixelsAt(driver, shot, [[Math.round(lit.x), Math.round(lit.y)]])
    const fill = colour(lit.fill)
    expect(
      Math.max(Math.abs(dot.r - fill.r), Math.abs(dot.g - fill.g), Math.abs(dot.b - fill.b)),
      `${JSON.stringify(dot)} vs ${lit.fill}`,
    ).toBeLessThan(0.1)
  })

  it('flies the map to a chosen row and sends its listing to the chat', async () => {
    const page = (await server('GET', '/zelvo/listings?status=active&limit=100&offset=0')) as { data: ListingRecord[] }
    const target = page.data.find((l) => l.code === 'MAP-2')!
    await press(app, `${EXPLORE} tr[data-id="${target.id}"]`)
    await driver.wait(async () => (await mapData(EXPLORE, 'zoom')) === 16, PATIENT, 'the map did not fly to the listing')
    // With a listing selected, the list (a page of 100) turned down by the wheel: rows pass under the
    // sticky header, whose layers add up to an opaque surface, so no row shows through it.
    await wheel(app, `${EXPLORE} [data-slot="drawer-list"]`, 3)
    const head = await waitForScript<{ scrolled: number; layers: string[] }>(
      driver,
      `const list = document.querySelector(arguments[0] + ' [data-slot="drawer-list"]')
       const head = list?.querySelector('thead')
       if (!head || list.scrollTop === 0) return null
       return { scrolled: list.scrollTop, layers: [head, head.querySelector('tr'), head.querySelector('th')].map((e) => getComputedStyle(e).backgroundColor) }`,
      'the list did not scroll to the selected row',
      PATIENT,
      EXPLORE,
    )
    const seeThrough = head.layers.reduce((left, layer) => left * (1 - colour(layer).a), 1)
    expect(seeThrough, head.layers.join(' | ')).toBeLessThan(0.01)
    await app.screenshot('explore-head-over-rows')
    await driver.wait(
      until.elementTextContains(await driver.findElement(By.css('[data-component="listing-detail-panel"]')), 'MAP-2'),
      PATIENT,
    )
    // The detail panel covers the window's right edge, where the drawer's header ends: "Gửi Chat"
    // stays out from under it, and the pointer presses it.
    expect(await reachable(driver, '[data-slot="send-to-chat"]')).toBe(true)
    await app.screenshot('explore-selected')
    await pressAsIs(app, '[data-slot="send-to-chat"]')
    await waitForScript(
      driver,
      `return !document.querySelector('[data-slot="side-panel-layer"][data-tab="explore"]')`,
      'the explore tab stayed',
    )
    // The button went with its tab: the focus it had is on the tab now shown.
    expect(await driver.executeScript<string | null>(`return document.activeElement?.getAttribute('role') ?? null`)).toBe('tab')
    await waitForScript(
      driver,
      `return [...document.querySelectorAll('[data-component="prompt-input"], [contenteditable="true"]')].some((e) => e.textContent.includes('Listing MAP-2: '))`,
      'the draft was not filled',
      PATIENT,
    )
  })

  it('keeps the stored position when the tab opens again: the markers do not move it', async () => {
    await openTab(app, 'explore')
    await driver.wait(async () => (await driver.findElements(By.css('.map-marker'))).length > 0, PATIENT, 'no markers')
    await driver.wait(
      async () => (await driver.findElements(By.css(`${EXPLORE} [data-slot="map-loading"]`))).length === 0,
      45_000,
      'the explore map did not load',
    )
    // A refit would fly off the stored place (zoom 16 at the listing): the markers would move for a second.
    const moved = await driver.executeAsyncScript<{ most: number; trace: string[] }>(
      `const done = arguments[0]
       const at = () => [...document.querySelectorAll('.map-marker')].map((m) => { const r = m.getBoundingClientRect(); return [r.x, r.y] })
       const first = at(); let frames = 0, most = 0; const trace = []
       const look = () => { const now = at(); now.forEach(([x, y], i) => { most = Math.max(most, Math.abs(x - first[i][0]) + Math.abs(y - first[i][1])) })
                            trace.push(now.length + ':' + now.slice(0, 2).map((p) => p.map(Math.round).join(',')).join(' '))
                            ++frames >= 45 ? done({ most, trace }) : requestAnimationFrame(look) }
       requestAnimationFrame(look)`,
    )
    expect(moved.most, moved.trace.join(' | ')).toBeLessThan(1)
    await app.screenshot('explore-reopened-in-place')
  })

  it('flies to a row chosen while the map is still loading, once it has loaded', async () => {
    const page = (await server('GET', '/zelvo/listings?status=active&limit=100&offset=0')) as { data: ListingRecord[] }
    // A listing away from where the stored position may be: MAP-1, MAP-2, and the listing the tab switch
    // above may have flown to.
    const target = page.data.filter((l) => hasPlace(l) && !l.code.startsWith('MAP-'))[1]
    await press(app, '[data-slot="tabs-trigger-wrapper"]:has([id$="-trigger-explore"]) [data-slot="tabs-trigger-close-button"] button')
    await driver.wait(async () => (await driver.findElements(By.css(EXPLORE))).length === 0, PATIENT, 'the explore tab stayed')
    const marker = `${EXPLORE} .map-marker[data-id="${target.id}"]`
    gateway.holdDocuments(true)
    try {
      await openTab(app, 'explore')
      await driver.wait(until.elementLocated(By.css(`${EXPLORE} tr[data-id="${target.id}"]`)), PATIENT)
      await press(app, `${EXPLORE} tr[data-id="${target.id}"]`)
      const panel = await driver.wait(until.elementLocated(By.css('[data-component="listing-detail-panel"]')), PATIENT)
      await driver.wait(until.elementTextContains(panel, target.code), PATIENT)
      // Chosen while the map had not come yet.
      expect(await driver.findElements(By.css(`${EXPLORE} [data-slot="map-loading"]`))).toHaveLength(1)
      expect(await driver.findElements(By.css(marker))).toHaveLength(0)
    } finally {
      gateway.holdDocuments(false)
    }
    // Once loaded, the map flies to the chosen listing: its marker comes to the middle of the map.
    let last = await offMiddle(marker)
    await driver
      .wait(async () => (last = await offMiddle(marker)).distance <= 2, 45_000)
      .catch(() => {
        throw new Error(`the map did not fly to the listing chosen while it loaded: ${last.middles}`)
      })
    await restingAt(marker)
    expect((await offMiddle(marker)).distance).toBeLessThanOrEqual(2)
    expect(await mapData(EXPLORE, 'zoom')).toBe(16)
    await app.screenshot('explore-chosen-while-loading')
  })
})

// The engine as the app sets it up (DMA-BUF renderer off), which the tests above cannot use: WebDriver
// takes no screenshot of it. What the map shows is read off the display itself.
describe('drawing on the map tab as the app renders it', () => {
  let korth: SignedInKorth
  let gateway: TileGateway
  let app: AppSession
  let driver: WebDriver

  const { toolbarText, pressedMode, click } = mapDriving(() => app)
  const draft = () => driver.executeScript<string>(`return document.querySelector('[data-slot="prompt-input-editor"]')?.textContent ?? ''`)

  beforeAll(async () => {
    gateway = await startGateway()
    korth = await launchWithPanel('Hình vẽ trên bản đồ', { WEBKIT_DISABLE_DMABUF_RENDERER: '1' })
    app = korth.app
    driver = app.driver
  }, 300_000)

  afterAll(async () => {
    await korth?.close()
    await gateway?.close()
  })

  it('shows each finished shape and takes the shapes off as soon as "Xóa tất cả" is pressed', async () => {
    await openTab(app, 'map')
    const rect = await waitForMap(driver, MAP_TAB)
    const centre = { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 }
    // The window lies at the display's corner without a frame (no window manager runs), so the
    // page's coordinates are the display's.
    const display = onDisplay(app)
    // The bar's button that opened the tab is gone: the map takes the focus with a click, as a user's would.
    click(centre.x, centre.y)
    await waitForScript(driver, `return document.activeElement?.classList.contains('maplibregl-canvas')`, 'the click did not focus the map')
    // Each shape is finished by its second click, and Escape goes back to moving the map: no other
    // frame follows the one that draws it, nor the one after the clear.
    for (const [round, mode] of ['rectangle', 'circle', 'rectangle'].entries()) {
      sendX(app, 'key', DIGIT_OF_MODE[mode])
      await driver.wait(async () => (await pressedMode()) === mode, PATIENT, `the key did not choose the ${mode} mode`)
      const [first, second] = [
        { x: centre.x - 120, y: centre.y - 40 },
        { x: centre.x + 60, y: centre.y + 100 },
      ]
      click(first.x, first.y)
      click(second.x, second.y)
      await driver.wait(async () => (await toolbarText('shape-count')) === '1 hình vẽ', PATIENT, `the ${mode} was not finished`)
      sendX(app, 'key', 'Escape')
      await driver.wait(async () => (await pressedMode()) === 'static', PATIENT, 'Escape did not go back to moving the map')
      // Its outline, 4 px wide: a rectangle of 180 × 140 px or a circle of 228 px radius around the first click.
      const drawn = await screenshotUntil(
        display,
        `map-drawn-${round}-${mode}`,
        { rgb: DRAWING_BLUE, tolerance: 24, rect, min: 1500 },
        PATIENT,
      )
      expect(drawn.count, `the finished ${mode} did not show`).toBeGreaterThanOrEqual(1500)

      await press(app, `${MAP_TAB} [data-slot="clear"]`)
      await driver.wait(async () => (await toolbarText('shape-count')) === null, PATIENT, '"Xóa tất cả" left the count')
      const cleared = await screenshotUntil(
        display,
        `map-cleared-${round}-${mode}`,
        { rgb: DRAWING_BLUE, tolerance: 24, rect, max: 50 },
        PATIENT,
      )
      expect(cleared.count, `the cleared ${mode} stayed on the map`).toBeLessThanOrEqual(50)
      // The focus the button had went to the toolbar, and opened no tooltip over the map.
      expect(
        await driver.executeScript(`return [...document.querySelectorAll('[data-component="tooltip"]')].map((t) => t.textContent)`),
      ).toEqual([])
    }
    // The focus stayed with the map's toolbar when its button went: the digits above drew, and none
    // of them reached the composer.
    expect(await draft()).toBe('')
  })
})
