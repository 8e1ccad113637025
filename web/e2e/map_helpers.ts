// Helpers of the map end-to-end tests: the wait for a loaded map, and counting pixels of a colour in
// a screenshot of the window or of the display.
import path from 'node:path'
import { By, type WebDriver } from 'selenium-webdriver'
import { STAND_IN_PORTS } from '../../standin/maker-services/src/ports'
import { artifactsDir, displayShot, PATIENT, type AppSession } from './harness'
import { readScreenshot } from './screenshot_pixels'

/** The address a plain build points the map at (shell/maker_urls.ts). */
export const GATEWAY_PORT = STAND_IN_PORTS.tiles

export interface Rect {
  x: number
  y: number
  width: number
  height: number
}

/** Waits until a map has loaded (the drawing toolbar is there and nothing covers the map). */
export async function waitForMap(driver: WebDriver, scope = '[data-component="session-map-tab"]'): Promise<Rect> {
  await driver.wait(
    () =>
      driver.executeScript<boolean>(
        `const tab = document.querySelector(arguments[0])
         return !!tab && !!tab.querySelector('[data-component="map-drawing-toolbar"]') && !tab.querySelector('[data-slot="map-loading"]')`,
        scope,
      ),
    45_000,
    'the map did not load',
  )
  return driver.findElement(By.css(`${scope} [data-slot="map-container"]`)).getRect()
}

/** The number of pixels inside `rect` whose colour lies within `tolerance` of `rgb` in every channel. */
export function countPixels(driver: WebDriver, png: string, rgb: [number, number, number], tolerance: number, rect: Rect): Promise<number> {
  return readScreenshot<number>(
    driver,
    png,
    `const [rgb, tolerance, rect] = args
     const x = Math.max(0, Math.round(rect.x)), y = Math.max(0, Math.round(rect.y))
     const pixels = context.getImageData(x, y, Math.round(rect.width), Math.round(rect.height)).data
     let count = 0
     for (let i = 0; i < pixels.length; i += 4) {
       if (Math.abs(pixels[i] - rgb[0]) <= tolerance && Math.abs(pixels[i + 1] - rgb[1]) <= tolerance && Math.abs(pixels[i + 2] - rgb[2]) <= tolerance) count++
     }
     return count`,
    rgb,
    tolerance,
    rect,
  )
}

/**
 * Starts a stand-in on its fixed port, waiting while another test run on this machine holds the port
 * (the app's build points at fixed loopback ports, so two runs cannot share them).
 */
export async function whenPortFree<T>(start: () => Promise<T>, timeoutMs = 180_000): Promise<T> {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    try {
      return await start()
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== 'EADDRINUSE' || Date.now() > deadline) throw error
      await new Promise((r) => setTimeout(r, 2000))
    }
  }
}

/**
 * Takes screenshots named `name` until the count of pixels of the colour inside `rect` is at least
 * `min` and at most `max` (map tiles, glyphs, label placement and a redraw after a change take a
 * while under software rendering); gives the last count.
 */
export async function screenshotUntil(
  app: { driver: WebDriver; screenshot(name: string): Promise<string> },
  name: string,
  colour: { rgb: [number, number, number]; tolerance: number; rect: Rect; min?: number; max?: number },
  timeoutMs = PATIENT,
): Promise<{ file: string; count: number }> {
  const { min = 0, max = Infinity } = colour
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const file = await app.screenshot(name)
    const count = await countPixels(app.driver, file, colour.rgb, colour.tolerance, colour.rect)
    if ((count >= min && count <= max) || Date.now() > deadline) return { file, count }
    await app.driver.sleep(1000)
  }
}

/**
 * The app with screenshots of the whole display in place of WebDriver's, for `screenshotUntil`: what
 * the screen shows, and the one kind of screenshot there is while the engine's DMA-BUF renderer is off.
 */
export function onDisplay(app: AppSession): { driver: WebDriver; screenshot(name: string): Promise<string> } {
  return {
    driver: app.driver,
    screenshot: async (name) => {
      displayShot(app, name)
      return path.join(artifactsDir, `${name}.png`)
    },
  }
}
