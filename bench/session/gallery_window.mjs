// What the session benchmarks share: a WebDriver session of Korth or of the floor window on a display,
// with the renderer each picks for a user, and the frame sampler that times what a page shows.
import { spawn } from 'node:child_process'
import { createRequire } from 'node:module'
import { mkdirSync } from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { freePort, waitListening } from '../window_helpers.mjs'

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')
const require = createRequire(path.join(repo, 'web/package.json'))
const { Capabilities, WebDriver } = require('selenium-webdriver')
const http = require('selenium-webdriver/http')

// Frames are sampled from the moment the content is handed over: `ready` tells when it is all in, the
// next frame is then the one that painted it. The longest gap between frames bounds the longest task.
export const FRAMES = `
  // \`settled\`, where given, keeps the frames sampled until it holds (a diff's workers idle: its whole
  // highlighting applied, after the first lines').
  const sample = (start, ready, highlighted, done, settled) => {
    let last = start, longest = 0, readyAt, paintedAt, highlightedAt, settledAt
    // Gaps of over 50 ms, each as [its end, its length] after the start (KORTH_BENCH_VERBOSE).
    const gaps = []
    const frame = (now) => {
      longest = Math.max(longest, now - last)
      if (now - last > 50) gaps.push([Math.round(now - start), Math.round(now - last)])
      last = now
      if (readyAt !== undefined && paintedAt === undefined) paintedAt = now - start
      if (readyAt === undefined && ready()) readyAt = now - start
      if (highlighted && highlightedAt === undefined && paintedAt !== undefined && highlighted()) highlightedAt = now - start
      if (settled && settledAt === undefined && highlightedAt !== undefined && settled()) settledAt = now - start
      const finished = paintedAt !== undefined && (!highlighted || highlightedAt !== undefined) && (!settled || settledAt !== undefined)
      if (finished || now - start > 60000) done({ painted: paintedAt ?? NaN, highlighted: highlightedAt ?? NaN, settled: settledAt ?? NaN, longest, gaps })
      else requestAnimationFrame(frame)
    }
    requestAnimationFrame(frame)
  }`

/** A WebDriver session of the program at `binaryPath` on the display; `proc` is its driver's process group. */
export async function benchWindow(display, scratch, binaryPath, browserName) {
  const port = await freePort()
  const env = {
    ...process.env,
    DISPLAY: display,
    XDG_DATA_HOME: path.join(scratch, 'data'),
    XDG_CONFIG_HOME: path.join(scratch, 'config'),
    XDG_CACHE_HOME: path.join(scratch, 'cache'),
    // A Korth already running elsewhere on the machine would otherwise take the start over.
    XDG_RUNTIME_DIR: path.join(scratch, 'runtime'),
    ZELVO_PORT: String(await freePort()),
  }
  mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 })
  // Each program picks its renderer as it does for a user.
  delete env.WEBKIT_DISABLE_DMABUF_RENDERER
  const proc = spawn('WebKitWebDriver', [`--port=${port}`, '--replace-on-new-session'], { stdio: 'ignore', detached: true, env })
  await waitListening(port)
  const caps = new Capabilities()
  caps.set('browserName', browserName)
  caps.set('webkitgtk:browserOptions', { binary: binaryPath, args: ['--automation'] })
  const driver = await WebDriver.createSession(new http.Executor(new http.HttpClient(`http://127.0.0.1:${port}`)), caps)
  await driver.manage().setTimeouts({ script: 120_000 })
  return { proc, driver }
}

/** Korth: its session services' development page, once its views are there. */
export async function openGallery(driver) {
  await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), 20_000)
  await driver.executeScript(`location.hash = '#/session-gallery'; location.reload()`)
  await driver.wait(() => driver.executeScript('return !!window.__sessionGallery'), 30_000)
}

/** The floor: the same HTML set on a plain element. */
export function floorHtml(driver, html) {
  return driver.executeAsyncScript(
    `${FRAMES}
     const [html, done] = arguments
     document.body.replaceChildren()
     const host = document.createElement('div')
     document.body.append(host)
     requestAnimationFrame(() => requestAnimationFrame(() => {
       const start = performance.now()
       sample(start, () => true, null, done)
       host.innerHTML = html
     }))`,
    html,
  )
}

