// The signed-in shell in the real window, driven the way a user drives it: key bindings pressed on
// the X display, the sidebar's resize handle dragged with the mouse, and a session deleted on the
// server leaving the sidebar. One launch serves the whole file.
import type { WebDriver } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { PATIENT, sendX } from './harness'
import { clickToOpen, openSession, painted, waitForScript } from './session_driving'
import { press, windowSize } from './side_panel_driving'
import { createSession, launchSignedIn, type SignedInKorth } from './signed_in'

type Rect = { x: number; y: number; width: number; height: number }

const rectOf = (driver: WebDriver, css: string) =>
  driver.executeScript<Rect | null>(
    'const el = document.querySelector(arguments[0]); if (!el) return null; const r = el.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }',
    css,
  )

const dialogText = (driver: WebDriver) =>
  driver.executeScript<string | null>('return document.querySelector(\'[data-component="dialog"]\')?.textContent ?? null')

const isPalette = (driver: WebDriver) =>
  driver.executeScript<boolean>('return !!document.querySelector(\'[data-component="dialog"] input[placeholder="Search commands"]\')')

describe('the signed-in shell', () => {
  let korth: SignedInKorth

  beforeAll(async () => {
    korth = await launchSignedIn()
  })
  afterAll(async () => {
    await korth?.close()
  })

  it('opens the palette and the settings with their keys, and runs a command from the palette', async () => {
    const { app } = korth
    const { driver } = app
    const waitForDialog = (what: string, check: () => Promise<boolean>) => driver.wait(check, PATIENT, what)

    sendX(app, 'key', 'ctrl+shift+p')
    await waitForDialog('Ctrl+Shift+P did not open the command palette', () => isPalette(driver))
    await painted(driver)
    await app.screenshot('keys-palette')

    // Choose the settings command by typing its title and pressing Enter.
    const title = (await dialogText(driver))?.includes('Chung') ? 'Chung' : 'General'
    sendX(app, 'type', '--delay', '50', title)
    sendX(app, 'key', 'Return')
    await waitForDialog(
      'the palette did not run the settings command',
      async () => !(await isPalette(driver)) && (await dialogText(driver)) !== null,
    )
    expect(await dialogText(driver)).toContain(title)
    sendX(app, 'key', 'Escape')
    await waitForDialog('Escape did not close the settings', async () => (await dialogText(driver)) === null)

    sendX(app, 'key', 'ctrl+comma')
    await waitForDialog('Ctrl+, did not open the settings', async () => !(await isPalette(driver)) && (await dialogText(driver)) !== null)
    await painted(driver)
    await app.screenshot('keys-settings')
    sendX(app, 'key', 'Escape')
    await waitForDialog('Escape did not close the settings', async () => (await dialogText(driver)) === null)
    expect(app.log()).not.toContain('must be used within a context provider')
  })

  it('expands the sidebar and resizes it by dragging the handle on its edge', async () => {
    const { app } = korth
    const { driver } = app
    const columnWidth = async () => (await rectOf(driver, '[data-slot="sidebar-column"]'))!.width
    // A real click: WebDriver's synthetic one does not get through the tooltip around the button.
    await clickToOpen(
      app,
      '[data-slot="sidebar-column"] [aria-label="Expand sidebar"]',
      `return document.querySelector('[data-slot="sidebar-column"]').getBoundingClientRect().width > 48`,
      'the sidebar',
      PATIENT,
    )
    await driver.wait(async () => (await columnWidth()) === 280, PATIENT, 'the sidebar did not settle at its default width')

    const handle = (await rectOf(driver, '[data-component="resize-handle"]'))!
    const column = (await rectOf(driver, '[data-slot="sidebar-column"]'))!
    const edge = column.x + column.width
    expect(Math.abs(handle.x + handle.width / 2 - edge), 'the handle is not centred on the sidebar edge').toBeLessThanOrEqual(1)

    const x = Math.round(handle.x + handle.width / 2)
    const y = Math.round(handle.y + handle.height / 2)
    sendX(
      app,
      'mousemove',
      String(x),
      String(y),
      'mousedown',
      '1',
      'mousemove',
      String(x + 30),
      String(y),
      'mousemove',
      String(x + 60),
      String(y),
      'mouseup',
      '1',
    )
    await driver.wait(async () => (await columnWidth()) === 340, PATIENT, 'dragging the handle 60 px did not widen the sidebar to 340 px')
    // Past the maximum the width stops at 400 px.
    sendX(app, 'mousemove', String(x + 60), String(y), 'mousedown', '1', 'mousemove', String(x + 400), String(y), 'mouseup', '1')
    await driver.wait(async () => (await columnWidth()) === 400, PATIENT, 'the sidebar did not stop at 400 px')
    // Resting on the handle shows its line on the sidebar's edge.
    const moved = (await rectOf(driver, '[data-component="resize-handle"]'))!
    sendX(app, 'mousemove', String(Math.round(moved.x + moved.width / 2)), String(y))
    await painted(driver)
    await app.screenshot('sidebar-resized')
  })

  it('drops a session from the sidebar once the server deletes it', async () => {
    const { app, server } = korth
    const { driver } = app
    await createSession(server, 'E2E kept session')
    const doomed = await createSession(server, 'E2E deleted session')
    const rowTexts = () =>
      driver.executeScript<string[]>(
        'return [...document.querySelectorAll(\'[data-slot="sidebar-column"] [data-slot="sidebar-session"]\')].map((row) => row.textContent)',
      )
    await driver.wait(
      async () => (await rowTexts()).some((t) => t.includes('E2E deleted session')),
      PATIENT,
      'the sidebar never listed the new sessions',
    )

    const deleted = await fetch(`${server.url}/session/${doomed.id}`, {
      method: 'DELETE',
      headers: { 'x-quenra-directory': server.directory },
    })
    expect(deleted.ok).toBe(true)
    await driver.wait(
      async () => !(await rowTexts()).some((t) => t.includes('E2E deleted session')),
      PATIENT,
      'the deleted session stayed in the sidebar',
    )
    expect((await rowTexts()).some((t) => t.includes('E2E kept session'))).toBe(true)
    await painted(driver)
    await app.screenshot('sidebar-session-deleted')
  })

  // Below 1280 px the sidebar gives way to a menu button over the page's corner and a sheet that
  // slides in: the session's title stays clear of the button, and the sheet lies above the page
  // (the composer's dock included), every control in it under the pointer, down to short windows.
  it('fits a 1270 px wide window: the title clear of the menu button, every control of the menu reachable', async () => {
    const { app, server } = korth
    const { driver } = app
    const session = await createSession(server, 'Tiêu đề phiên hẹp')
    await openSession(driver, session.id)
    const sheetX = async () => (await rectOf(driver, '[data-slot="mobile-sheet"]'))!.x
    for (const height of [800, 640]) {
      await windowSize(driver, 1270, height)
      // The title's first letter is the element under its own centre.
      const letter = await waitForScript<{ x: number; y: number; under: string }>(
        driver,
        `const select = document.querySelector('[data-component="session-header"] .session-header-select')
         const walker = document.createTreeWalker(select ?? document.body, NodeFilter.SHOW_TEXT)
         let node; while ((node = walker.nextNode()) && !node.textContent.startsWith('Tiêu đề')) {}
         if (!node) return null
         const range = document.createRange(); range.setStart(node, 0); range.setEnd(node, 1)
         const r = range.getBoundingClientRect(), x = r.x + r.width / 2, y = r.y + r.height / 2
         const at = document.elementFromPoint(x, y)
         return { x, y, under: at && select.contains(at) ? 'title' : (at?.outerHTML.slice(0, 80) ?? 'nothing') }`,
        'the session title never showed in the header',
      )
      expect(letter.under, `at ${height} px`).toBe('title')
      await painted(driver)
      await app.screenshot(`narrow-shell-title-${height}`)

      await press(app, '[data-slot="main-pane"] > [aria-label="Menu"]')
      await driver.wait(async () => (await sheetX()) === 0, PATIENT, 'the menu sheet did not slide in')
      const hidden = await driver.executeScript<string[]>(
        `return [...document.querySelectorAll('[data-slot="mobile-sheet"] a, [data-slot="mobile-sheet"] button')].flatMap((control) => {
           const r = control.getBoundingClientRect(), at = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)
           return at && control.contains(at) ? [] : [control.textContent.trim() || control.getAttribute('aria-label') + ' under ' + (at?.outerHTML.slice(0, 80) ?? 'nothing')]
         })`,
      )
      expect(hidden, `at ${height} px`).toEqual([])
      expect(
        await driver.executeScript<string[]>(
          `return [...document.querySelectorAll('[data-slot="mobile-sheet"] a, [data-slot="mobile-sheet"] button')].map((c) => c.textContent.trim()).filter(Boolean)`,
        ),
      ).toEqual(expect.arrayContaining(['Korth', 'New session', 'Cài đặt', 'Đăng xuất']))
      await painted(driver)
      await app.screenshot(`narrow-shell-menu-${height}`)
      // A click beside the sheet closes it.
      sendX(app, 'mousemove', '800', String(Math.round(height / 3)), 'click', '1')
      // Wholly out, not only on its way: the next size reads the title the sheet would still cover.
      const sheetGone = async () => {
        const sheet = await rectOf(driver, '[data-slot="mobile-sheet"]')
        return !sheet || sheet.x + sheet.width <= 0
      }
      await driver.wait(sheetGone, PATIENT, 'the menu sheet stayed')
    }
  })
})
