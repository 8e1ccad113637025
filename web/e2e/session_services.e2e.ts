// The session view's services in the real window, against the zelvo-cli stand-in the app starts:
// hostile Markdown rendered by WebKit's own parser, diffs through the highlighting workers with a
// line selection, terminal tabs that open and close real terminals, and file tabs that load text,
// images and SVG and reload when a file changes on disk.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import type { WebDriver } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type AppSession, freePort, launchApp } from './harness'

describe('session services', () => {
  let app: AppSession
  let driver: WebDriver
  let port: number
  let workspace: string

  beforeAll(async () => {
    workspace = mkdtempSync(path.join(os.tmpdir(), 'korth-session-'))
    writeFileSync(path.join(workspace, 'notes.md'), '# Notes\n\nfirst version\n')
    port = await freePort()
    app = await launchApp({ env: { ZELVO_PORT: String(port) } })
    driver = app.driver
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), 15_000)
    await driver.executeScript(`location.hash = arguments[0]; location.reload()`, `#/session-gallery?directory=${encodeURIComponent(workspace)}`)
    await driver.wait(() => driver.executeScript<boolean>(`return !!document.querySelector('[data-component="session-gallery"]')`), 20_000)
  })
  afterAll(async () => {
    await app?.close()
    rmSync(workspace, { recursive: true, force: true })
  })

  it('shows the gallery', async () => {
    await new Promise((r) => setTimeout(r, 4000))
    await app.screenshot('session-gallery-probe')
    const fence = '```'
    const out = await driver.executeAsyncScript<string>(
      `const done = arguments[arguments.length - 1]
       const g = window.__sessionGallery
       Promise.all(arguments[0].map((t, i) => g.render('p' + i, t))).then((r) => done(r.join('\\n----\\n')), (e) => done(String(e)))`,
      [
        `${fence}ts\nexport function area(radius: number): number {\n  return 1\n}\n${fence}`,
        `${fence}typescript\nexport function area(radius: number): number {\n${fence}`,
        `${fence}js\nfunction area(radius) {\n${fence}`,
      ],
    )
    console.log(out)
    const diff = await driver.executeScript<string>(`
      const host = document.querySelector('[data-gallery-section="unified-diff"] diffs-container')
      return [...host.shadowRoot.querySelectorAll('[data-line] span')].slice(0, 6).map(s => s.outerHTML).join('\\n')`)
    console.log(diff)
    console.log(await driver.executeScript<string>(`return document.querySelector('[data-gallery="sample-markdown"] pre').outerHTML.slice(0, 1500)`))
  })
})
