// Emoji in the interface's labels draw in colour in the real window, not as empty boxes: the heat of a
// hot customer ("🔥 Hot") in the customers table. The page names no emoji font of its own; the
// machine's colour emoji font (scripts/setup installs one) fills in for the glyph.
import { By, until } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { countPixels, type Rect } from './map_helpers'
import { launchSignedIn, type SignedInKorth } from './signed_in'

describe('emoji in labels', () => {
  let korth: SignedInKorth

  beforeAll(async () => {
    korth = await launchSignedIn()
  }, 300_000)
  afterAll(async () => {
    await korth?.close()
  })

  it('draws the heat of a hot customer in colour', async () => {
    const { driver } = korth.app
    await driver.executeScript(`history.pushState({}, '', '/realestate/customers'); dispatchEvent(new PopStateEvent('popstate'))`)
    await driver.wait(until.elementLocated(By.css('[data-slot="customer-row"]')), 20_000)
    // The box the fire glyph alone takes on screen, in the first hot customer's row.
    const glyph: Rect = (await driver.wait(
      () =>
        driver.executeScript<Rect | null>(`
          for (const cell of document.querySelectorAll('[data-slot="customer-row"] td')) {
            const text = [...cell.querySelectorAll('*')].map((e) => e.firstChild).find((n) => n?.nodeType === 3 && n.data.startsWith('🔥'))
            if (!text) continue
            text.parentElement.scrollIntoView({ block: 'center' })
            const range = document.createRange()
            range.setStart(text, 0)
            range.setEnd(text, 2)
            const { x, y, width, height } = range.getBoundingClientRect()
            return { x, y, width, height }
          }
          return null`),
      10_000,
      'no hot customer in the table',
    )) as Rect
    await driver.sleep(400)
    const shot = await korth.app.screenshot('emoji-customer-heat')
    // Noto's flame is orange and yellow; an empty box or a monochrome glyph takes the label's own
    // colour (a red on a pale red), which has no such pixel.
    const flame = await countPixels(driver, shot, [255, 160, 0], 70, glyph)
    expect(flame, `orange or yellow pixels in the glyph's ${Math.round(glyph.width)}×${Math.round(glyph.height)} box`).toBeGreaterThan(
      (glyph.width * glyph.height) / 10,
    )
  })
})
