// The map tab in the real window against the tile-gateway and account stand-ins: the synthetic
// district with its parcels, a hovered and a clicked parcel, a polygon drawn with the mouse and
// measured, the shortcuts at rest while the tab is hidden, and a refused token with its retry.
// Input is real X input; what the map draws is checked in screenshots of the window.
import { By, until, type WebDriver } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startTileGateway, type TileGateway } from '../../standin/maker-services/src/tiles/tile_gateway'
import { type AppSession, sendX } from './harness'
import { countPixels, GATEWAY_PORT, openDevRoute, screenshotUntil, waitForMap, whenPortFree } from './map_helpers'
import { ACCOUNT_PORT, launchSignedIn, type SignedInKorth } from './signed_in'

/** Metres per screen pixel at zoom 18 at the district's latitude (MapLibre's world is 512 × 2^z px wide). */
const METRES_PER_PIXEL_Z18 = (40_075_016.7 * Math.cos((10.8231 * Math.PI) / 180)) / (512 * 2 ** 18)
/** The measurement labels' and outlines' blue. */
const MEASUREMENT_BLUE: [number, number, number] = [0, 4, 255]

describe('map tab in the real window', () => {
  let korth: SignedInKorth
  let gateway: TileGateway
  let app: AppSession
  let driver: WebDriver
  /** The middle of the map on screen, where the district's centre is. */
  let centre: { x: number; y: number }

  const toolbarText = (slot: string) =>
    driver.executeScript<string | null>(
      `return document.querySelector('[data-component="map-drawing-toolbar"] [data-slot="${slot}"]')?.textContent ?? null`,
    )
  const pressedMode = () =>
    driver.executeScript<string | null>(`return document.querySelector('[data-slot="mode"][aria-pressed="true"]')?.dataset.mode ?? null`)
  const click = (x: number, y: number) => sendX(app, 'mousemove', String(Math.round(x)), String(Math.round(y)), 'click', '1')

  beforeAll(async () => {
    gateway = await whenPortFree(() => startTileGateway({ port: GATEWAY_PORT, issuer: `http://127.0.0.1:${ACCOUNT_PORT}` }))
    korth = await whenPortFree(() => launchSignedIn())
    app = korth.app
    driver = app.driver
    // Counting pixels of a whole-window screenshot in the page takes a few seconds.
    await driver.manage().setTimeouts({ pageLoad: 10_000, script: 60_000 })
    await openDevRoute(driver)
  }, 300_000)

  afterAll(async () => {
    await korth?.close()
    await gateway?.close()
  })

  it('draws the district, highlights a hovered parcel and measures a clicked one', async () => {
    const rect = await waitForMap(driver)
    centre = { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 }
    // Focus the map with a click and zoom in from 11 to 18 with the map's own key, one whole step
    // at a time (a key pressed during a step's animation would be lost).
    click(centre.x, centre.y)
    const zoom = () =>
      driver.executeScript<number>(`return Number(document.querySelector('[data-component="map-view"]').dataset.zoom ?? 11)`)
    for (let step = 0; step < 12 && (await zoom()) < 18; step++) {
      const from = await zoom()
      sendX(app, 'key', 'equal')
      await driver.wait(async () => (await zoom()) > from, 5_000, 'the map did not zoom in')
    }
    expect(await zoom()).toBe(18)
    // Parcel outlines and their house numbers (blue, drawn from zoom 17) are on screen.
    const district = await screenshotUntil(app, 'map-district', { rgb: [0, 0, 255], tolerance: 60, rect, min: 400 })
    expect(district.count).toBeGreaterThanOrEqual(400)
    expect(await countPixels(driver, district.file, [0, 0, 0], 110, rect)).toBeGreaterThan(5000)

    // The parcel cut by the tile border lies 96 m east and 15 m north of the centre.
    const parcel = { x: centre.x + 96 / METRES_PER_PIXEL_Z18, y: centre.y - 15 / METRES_PER_PIXEL_Z18 }
    sendX(app, 'mousemove', String(Math.round(parcel.x)), String(Math.round(parcel.y)))
    await driver.wait(
      () => driver.executeScript<boolean>(`return document.querySelector('[data-component="map-view"] canvas').style.cursor === 'pointer'`),
      5_000,
      'hovering a parcel did not show the pointer',
    )
    const hovered = await app.screenshot('map-parcel-hover')
    const before = await countPixels(driver, hovered, MEASUREMENT_BLUE, 30, rect)
    // Where the parcel's area label goes: the middle of the parcel, clear of its house number.
    const px = (metres: number) => metres / METRES_PER_PIXEL_Z18
    const middle = { x: parcel.x - px(8), y: parcel.y - px(4), width: px(16), height: px(8) }
    const middleBefore = await countPixels(driver, hovered, MEASUREMENT_BLUE, 60, middle)
    click(parcel.x, parcel.y)
    // The outline and the labels of the whole parcel, both halves of it, in the measurement blue
    // (house numbers have nearly that blue too, hence the differences).
    const measured = await screenshotUntil(app, 'map-parcel-measurement', {
      rgb: MEASUREMENT_BLUE,
      tolerance: 60,
      rect: middle,
      min: middleBefore + 30,
    })
    expect(measured.count - middleBefore).toBeGreaterThan(30)
    expect((await countPixels(driver, measured.file, MEASUREMENT_BLUE, 30, rect)) - before).toBeGreaterThan(300)
  })

  it('draws a polygon with the mouse and shows its area', async () => {
    sendX(app, 'key', '4')
    await driver.wait(async () => (await pressedMode()) === 'polygon', 5_000, 'the key 4 did not choose the polygon mode')
    // A right triangle with 240 px legs, south-west of the centre, closed on its first point.
    const side = 240
    const a = { x: centre.x - 300, y: centre.y + 40 }
    for (const p of [a, { x: a.x + side, y: a.y }, { x: a.x, y: a.y + side }, a]) {
      click(p.x, p.y)
      await driver.sleep(400)
    }
    await driver.wait(async () => (await toolbarText('shape-count')) === '1 hình vẽ', 5_000, 'the polygon was not finished')
    const area = (await toolbarText('area')) ?? ''
    const metres = side * METRES_PER_PIXEL_Z18
    const expected = (metres * metres) / 2
    const shown = Number(/^Diện tích: ([\d.]+) m²$/.exec(area)?.[1])
    expect(Math.abs(shown - expected) / expected, area).toBeLessThan(0.05)
    expect(await toolbarText('perimeter')).toMatch(/^Chu vi: [\d.]+ m$/)
    await app.screenshot('map-polygon')
  })

  it('keeps mode and shapes while another tab is shown, and ignores the digit keys meanwhile', async () => {
    await driver.findElement(By.css('[data-slot="tab"][data-tab="other"]')).click()
    sendX(app, 'key', '3')
    await driver.sleep(300)
    await driver.findElement(By.css('[data-slot="tab"][data-tab="map"]')).click()
    await driver.wait(until.elementLocated(By.css('[data-component="map-drawing-toolbar"]')), 5_000)
    expect(await pressedMode()).toBe('polygon')
    expect(await toolbarText('shape-count')).toBe('1 hình vẽ')
  })

  it('shows a refused token, and a retry loads the map once the token is taken again', async () => {
    await driver.findElement(By.css('[data-slot="close-map"]')).click()
    gateway.refuseTokens(true)
    await driver.findElement(By.css('[data-slot="tab"][data-tab="map"]')).click()
    const message = await driver.wait(until.elementLocated(By.css('[data-slot="map-message"]')), 15_000)
    expect(await message.getText()).toContain('Không thể tải cấu hình bản đồ. Vui lòng thử lại sau.')
    await driver.sleep(300)
    await app.screenshot('map-refused')

    gateway.refuseTokens(false)
    const retry = await driver.findElement(By.css('[data-slot="map-retry"]'))
    const { x, y, width, height } = await retry.getRect()
    click(x + width / 2, y + height / 2)
    await waitForMap(driver)
    // A new tab starts without drawings.
    expect(await toolbarText('shape-count')).toBeNull()
    expect(gateway.requests.filter((r) => !r.authorized).length).toBeGreaterThan(0)
  })
})
