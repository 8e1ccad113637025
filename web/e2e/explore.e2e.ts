// The explore tab in the real window over the stand-in's listings and the tile gateway: the count
// of listings with a place, their markers on the map, a row click that flies the map to zoom 16, and
// "Gửi Chat" filling the conversation's draft.
import { By, until, type WebDriver, type WebElement } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startTileGateway, type TileGateway } from '../../standin/maker-services/src/tiles/tile_gateway'
import { type AppSession, sendX } from './harness'
import { GATEWAY_PORT, openDevRoute, whenPortFree } from './map_helpers'
import { ACCOUNT_PORT, launchSignedIn, type SignedInKorth } from './signed_in'

interface ListingRecord {
  id: string | number
  code: string
  tags: Record<string, unknown>
}

const hasPlace = (l: ListingRecord) => {
  const { lat, lon } = l.tags
  return typeof lat === 'number' && typeof lon === 'number' && lat >= 8 && lat <= 24 && lon >= 102 && lon <= 115
}

describe('explore tab in the real window', () => {
  let korth: SignedInKorth
  let gateway: TileGateway
  let app: AppSession
  let driver: WebDriver

  const server = async (method: string, path: string, body?: unknown) => {
    const response = await fetch(`${korth.server.url}${path}`, {
      method,
      headers: { 'content-type': 'application/json', 'x-quenra-directory': encodeURIComponent(korth.server.directory) },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
    expect(response.status, `${method} ${path}`).toBe(200)
    return response.json()
  }
  const realClick = async (element: WebElement) => {
    const { x, y, width, height } = await driver.executeScript<DOMRect>('return arguments[0].getBoundingClientRect().toJSON()', element)
    sendX(app, 'mousemove', String(Math.round(x + width / 2)), String(Math.round(y + height / 2)), 'click', '1')
  }
  const text = (css: string) => driver.executeScript<string>(`return document.querySelector(arguments[0])?.textContent ?? ''`, css)
  const exploreZoom = () =>
    driver.executeScript<number>(
      `return Number(document.querySelector('[data-component="session-explore-tab"] [data-component="map-view"]')?.dataset.zoom ?? 0)`,
    )

  beforeAll(async () => {
    gateway = await whenPortFree(() => startTileGateway({ port: GATEWAY_PORT, issuer: `http://127.0.0.1:${ACCOUNT_PORT}` }))
    korth = await whenPortFree(() => launchSignedIn())
    app = korth.app
    driver = app.driver
    await openDevRoute(driver)
  }, 300_000)

  afterAll(async () => {
    await korth?.close()
    await gateway?.close()
  })

  it('counts and marks the listings with a place, flies to a chosen one and sends it to the chat', async () => {
    // Two listings in the synthetic district, the rest as the stand-in seeds them.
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

    await realClick(await driver.findElement(By.css('[data-slot="tab"][data-tab="explore"]')))
    await driver.wait(until.elementLocated(By.css('[data-component="session-explore-tab"] [data-slot="map-container"] canvas')), 45_000)
    await driver.wait(
      async () => (await text('[data-slot="markers-count"]')) === `${placed.length}/${page.total} có vị trí`,
      20_000,
      'the count of listings with a place never showed',
    )
    await driver.wait(
      async () => (await driver.findElements(By.css('.map-marker'))).length === placed.length,
      20_000,
      'the markers never showed',
    )
    await driver.wait(
      async () => (await driver.findElements(By.css('[data-component="session-explore-tab"] [data-slot="map-loading"]'))).length === 0,
      45_000,
      'the explore map did not load',
    )
    await driver.sleep(1500)
    await app.screenshot('explore-markers')

    // A real click on the row of a listing in the district: the map flies there, to zoom 16.
    const target = placed.find((l) => l.code === 'MAP-1')!
    const row = await driver.findElement(By.css(`tr[data-id="${target.id}"]`))
    await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', row)
    await realClick(row)
    await driver.wait(async () => (await exploreZoom()) === 16, 15_000, 'the map did not fly to the listing')
    await driver.wait(until.elementLocated(By.css('[data-component="listing-detail-panel"]')), 10_000)
    expect(await driver.findElements(By.css('.map-marker--highlighted, .map-marker'))).not.toHaveLength(0)
    await driver.sleep(1500)
    await app.screenshot('explore-selected')

    // The detail panel is a sheet at the window's right edge and lies over the drawer's header here,
    // where the explore tab fills the window; the button is pressed through the page.
    await driver.executeScript('arguments[0].click()', await driver.findElement(By.css('[data-slot="send-to-chat"]')))
    await driver.wait(async () => (await text('[data-slot="prompt-draft"]')) === 'Listing MAP-1: ', 10_000, 'the draft was not filled')
    expect(await driver.findElements(By.css('[data-component="session-explore-tab"]'))).toHaveLength(0)
  })
})
