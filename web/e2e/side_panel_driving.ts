// Driving the real-estate tabs where users meet them: in the side panel of an open session, with
// the real pointer and wheel (xdotool) on the window, at the window sizes people use.
import type { WebDriver } from 'selenium-webdriver'
import { type AppSession, PATIENT, sendX } from './harness'
import { drawnRectOf, openSession, waitForScript } from './session_driving'
import { createSession, type SignedInKorth } from './signed_in'

export type RealEstateTab = 'listings' | 'customers' | 'map' | 'explore'

/** Resizes the window and waits until the page has the new size. */
export async function windowSize(driver: WebDriver, width: number, height: number): Promise<void> {
  await driver.manage().window().setRect({ x: 0, y: 0, width, height })
  await driver.wait(
    () => driver.executeScript<boolean>('return window.innerWidth === arguments[0] && window.innerHeight === arguments[1]', width, height),
    PATIENT,
    `the window did not become ${width}×${height}`,
  )
}

/** Creates a session on the server and opens it, with the side panel shown. */
export async function openSessionWithPanel(korth: SignedInKorth, title: string): Promise<string> {
  const { id } = await createSession(korth.server, title)
  await openSession(korth.app.driver, id)
  await waitForScript(korth.app.driver, `return !!document.querySelector('[data-component="side-panel"]')`, 'the side panel never showed')
  return id
}

/** Moves the real pointer to the middle of the element, once it is drawn, and presses there. */
export async function pointAt(app: AppSession, css: string, index = 0, ...then: string[]): Promise<{ x: number; y: number }> {
  const rect = await drawnRectOf(app.driver, css, index)
  const point = { x: Math.round(rect.x + rect.width / 2), y: Math.round(rect.y + rect.height / 2) }
  sendX(app, 'mousemove', String(point.x), String(point.y), ...then)
  return point
}

/** A real click in the middle of the element. */
export const press = (app: AppSession, css: string, index = 0) => pointAt(app, css, index, 'click', '1')

/**
 * A real click into a field, done once the field has the focus: WebKit hands the page keys apart
 * from clicks, so keys sent before the click has landed would go to whatever had the focus.
 */
export async function pressField(app: AppSession, css: string, index = 0): Promise<void> {
  await press(app, css, index)
  await app.driver.wait(
    () =>
      app.driver.executeScript<boolean>(
        'return document.activeElement === document.querySelectorAll(arguments[0])[arguments[1]]',
        css,
        index,
      ),
    PATIENT,
    `${css} [${index}] never took the focus`,
  )
}

/** Opens a real-estate tab of the side panel with a click on its button in the bar (or its tab, once open). */
export async function openTab(app: AppSession, tab: RealEstateTab): Promise<void> {
  const open = await app.driver.executeScript<boolean>(`return !!document.querySelector('[data-open-tab="${tab}"]')`)
  await press(app, open ? `[data-open-tab="${tab}"]` : `[data-component="side-panel"] [data-slot="tabs-trigger"][id$="-trigger-${tab}"]`)
  const body =
    tab === 'map' || tab === 'explore'
      ? `[data-slot="side-panel-layer"][data-tab="${tab}"]:not([style*="none"])`
      : `[data-component="session-${tab}-tab"]`
  await waitForScript(app.driver, `return !!document.querySelector('${body}')`, `the ${tab} tab never opened`)
}

/** Turns the real wheel `clicks` notches over the element (positive: down). */
export async function wheel(app: AppSession, css: string, clicks: number): Promise<void> {
  await pointAt(app, css)
  sendX(app, 'click', '--repeat', String(Math.abs(clicks)), '--delay', '30', clicks > 0 ? '5' : '4')
}

/** Whether the element's middle is the element itself under the pointer (nothing covers it, nothing cuts it off). */
export function reachable(driver: WebDriver, css: string): Promise<boolean> {
  return driver.executeScript<boolean>(
    `const el = document.querySelector(arguments[0]); if (!el) return false
     const r = el.getBoundingClientRect()
     const x = r.x + r.width / 2, y = r.y + r.height / 2
     if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return false
     const at = document.elementFromPoint(x, y)
     return !!at && (at === el || el.contains(at))`,
    css,
  )
}

/** The element's box as it is now, without scrolling it into view. */
export function boxOf(driver: WebDriver, css: string): Promise<{ x: number; y: number; width: number; height: number } | null> {
  return driver.executeScript(
    `const el = document.querySelector(arguments[0]); return el ? el.getBoundingClientRect().toJSON() : null`,
    css,
  )
}

/** A real click in the middle of the element where it is now (no scrolling first, as a user would). */
export async function pressAsIs(app: AppSession, css: string): Promise<void> {
  const box = await boxOf(app.driver, css)
  if (!box) throw new Error(`nothing at ${css}`)
  sendX(app, 'mousemove', String(Math.round(box.x + box.width / 2)), String(Math.round(box.y + box.height / 2)), 'click', '1')
}
