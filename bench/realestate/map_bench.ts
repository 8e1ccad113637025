// The map tab in the real window (WebKitGTK under Xvfb) against the tile-gateway and account
// stand-ins: time from opening the tab to its first frame with tiles, the frames the map draws per
// second while real X input zooms it into the synthetic district, pans across it and zooms out
// again, and the web process's memory (PSS) with the map open against the same session without it.
// Figures only; nothing here fails on a slow result.
import { readFileSync } from 'node:fs'
import os from 'node:os'
import { dirname } from 'node:path'
import type { WebDriver } from 'selenium-webdriver'
import { startTileGateway, type TileGateway } from '../../standin/maker-services/src/tiles/tile_gateway'
import { type AppSession, sendX, usersEngine } from '../../web/e2e/harness'
import { GATEWAY_PORT, waitForMap, whenPortFree, type Rect } from '../../web/e2e/map_helpers'
import { openSessionWithPanel } from '../../web/e2e/side_panel_driving'
import { ACCOUNT_PORT, launchSignedIn } from '../../web/e2e/signed_in'
import { loadavg, webPss, webProcesses } from './processes'
import { closeTabScript, openTabScript } from './side_panel_tabs'

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms))
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]
const percentile = (xs: number[], p: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))]
const ms = (x: number) => `${x.toFixed(0)} ms`

/**
 * Installed in the page before the map's code loads. Every requestAnimationFrame callback is
 * wrapped, and WebGL draw calls mark the callback they happen in: a callback that drew is one frame
 * of the map. For each such frame it keeps when it started (the frame's time), when it ended, and
 * the main thread's time spent in it; and it notes the end of the first frame after which the map
 * tab counts as loaded (MapLibre fires `load` right after its first frame with every visible tile).
 */
const FRAME_RECORDER = `
  if (window.__mapFrames) return
  const state = { frames: [], loadedAt: undefined, watchLoad: false }
  window.__mapFrames = state
  let drew = false
  for (const proto of [window.WebGL2RenderingContext?.prototype, window.WebGLRenderingContext?.prototype]) {
    if (!proto) continue
    for (const name of ['drawElements', 'drawArrays', 'drawElementsInstanced', 'drawArraysInstanced']) {
      const original = proto[name]
      if (original) proto[name] = function (...args) { drew = true; return original.apply(this, args) }
    }
  }
  const loaded = () => {
    const tab = document.querySelector('[data-component="session-map-tab"]')
    return !!tab && !!tab.querySelector('[data-component="map-drawing-toolbar"]') && !tab.querySelector('[data-slot="map-loading"]')
  }
  const request = window.requestAnimationFrame.bind(window)
  window.requestAnimationFrame = (callback) => request((time) => {
    const before = drew
    drew = false
    const start = performance.now()
    try {
      callback(time)
    } finally {
      const end = performance.now()
      if (drew) {
        state.frames.push({ time, end, busy: end - start })
        if (state.watchLoad && state.loadedAt === undefined && loaded()) state.loadedAt = end
      }
      drew = drew || before
    }
  })
`

/** Which WebGL the page gets. (WebKit masks the renderer's name, so the driver is read from the process.) */
const WEBGL_VERSION = `
  const canvas = document.createElement('canvas')
  const version = canvas.getContext('webgl2') ? 'WebGL 2' : canvas.getContext('webgl') ? 'WebGL 1' : 'no WebGL'
  return version
`

/**
 * Runs `open` in the page (it opens the map tab) and waits until the tab has loaded; reports the
 * time to the map's first drawn frame and to its first frame with tiles, counted from `open`.
 */
const OPEN_MAP = openTabScript('map')
const CLOSE_MAP = closeTabScript('map')

async function timeOpen(driver: WebDriver, open: string): Promise<{ firstFrame: number; withTiles: number }> {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1]
     const state = window.__mapFrames
     state.loadedAt = undefined
     state.watchLoad = true
     const start = performance.now()
     ${open}
     const look = () => {
       if (state.loadedAt === undefined) return setTimeout(look, 10)
       state.watchLoad = false
       const first = state.frames.find((f) => f.time >= start)
       done({ firstFrame: first.end - start, withTiles: state.loadedAt - start })
     }
     look()`,
  )
}

interface FrameStats {
  frames: number
  seconds: number
  fps: number
  medianGap: number
  p95Gap: number
  worstGap: number
  medianBusy: number
}

/** The frames the map drew while `gesture` ran, and for a second after (the gesture's easing). */
async function framesDuring(driver: WebDriver, gesture: () => void): Promise<FrameStats> {
  const since = await driver.executeScript<number>('return performance.now()')
  gesture()
  await sleep(1000)
  const frames = await driver.executeScript<{ time: number; busy: number }[]>(
    'return window.__mapFrames.frames.filter((f) => f.time >= arguments[0])',
    since,
  )
  const gaps = frames.slice(1).map((f, i) => f.time - frames[i].time)
  const seconds = frames.length > 1 ? (frames[frames.length - 1].time - frames[0].time) / 1000 : 0
  return {
    frames: frames.length,
    seconds,
    fps: seconds > 0 ? (frames.length - 1) / seconds : 0,
    medianGap: median(gaps),
    p95Gap: percentile(gaps, 0.95),
    worstGap: Math.max(...gaps),
    medianBusy: median(frames.map((f) => f.busy)),
  }
}

// The map's first zoom: defaultMapViewport() in web/shell/layout.tsx, a module Node cannot load here.
const FIRST_ZOOM = 11

/** The zoom the map settled at after its last move (its first zoom before it ever moved). */
const zoomOf = (driver: WebDriver) =>
  driver.executeScript<number>(
    `return Number(document.querySelector('[data-component="map-view"]').dataset.zoom ?? arguments[0])`,
    FIRST_ZOOM,
  )

/** Notches of the mouse wheel over `at`, `seconds` apart (button 4 zooms in, 5 out). */
function wheel(app: AppSession, at: { x: number; y: number }, button: '4' | '5', notches: number, seconds: number) {
  const args = ['mousemove', String(at.x), String(at.y)]
  for (let i = 0; i < notches; i++) args.push('click', button, 'sleep', String(seconds))
  sendX(app, ...args)
}

/** A drag with the left button from `from` along `legs` (pixels), `step` pixels every `seconds`. */
function drag(app: AppSession, from: { x: number; y: number }, legs: [number, number][], step: number, seconds: number) {
  const args = ['mousemove', String(from.x), String(from.y), 'mousedown', '1']
  for (const [dx, dy] of legs) {
    const steps = Math.round(Math.max(Math.abs(dx), Math.abs(dy)) / step)
    for (let i = 0; i < steps; i++)
      args.push('mousemove_relative', '--', String(Math.round(dx / steps)), String(Math.round(dy / steps)), 'sleep', String(seconds))
  }
  args.push('mouseup', '1')
  sendX(app, ...args)
}

/**
 * The web processes of this run's app: their environment names its data folder, which is new for
 * every run (a display number can be reused while an earlier run's web process is still exiting).
 * The kernel cuts a command name to 15 characters, so the program is read from the command line.
 */
/**
 * The GL driver libraries the web processes have loaded. Under Xvfb there is no GPU: Mesa's
 * swrast_dri.so with libLLVM is llvmpipe, rendering on the CPU.
 */
function glLibraries(pids: number[]): string {
  const names = new Set<string>()
  for (const pid of pids) {
    try {
      for (const line of readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n')) {
        const file = line.split(/\s+/)[5]
        if (file && /\/dri\/|libGLX?_|libEGL_|libLLVM|libgallium/.test(file)) names.add(file.slice(file.lastIndexOf('/') + 1))
      }
    } catch {
      // gone meanwhile
    }
  }
  const list = [...names].sort().join(', ')
  const software = [...names].some((n) => /swrast|llvmpipe|softpipe/.test(n))
  return `${list || 'no GL driver loaded'}${software ? ' (Mesa software rendering: llvmpipe on the CPU)' : ''}`
}

/**
 * `rounds`: how often the tab is closed and opened again after the first open. `renderer`: "app" runs
 * the web engine as the app sets it up for its users (DMA-BUF renderer off unless the user's
 * environment says otherwise); "dmabuf" turns the DMA-BUF renderer on, as the end-to-end tests do.
 */
export async function run(rounds = 5, renderer: 'app' | 'dmabuf' = 'app') {
  const startLoad = loadavg()
  let gateway: TileGateway | undefined
  let korth: Awaited<ReturnType<typeof launchSignedIn>> | undefined
  try {
    gateway = await whenPortFree(() => startTileGateway({ port: GATEWAY_PORT, issuer: `http://127.0.0.1:${ACCOUNT_PORT}` }))
    korth = await whenPortFree(() => launchSignedIn({ env: renderer === 'app' ? usersEngine : {} }))
    const { app } = korth
    const dataHome = dirname(korth.dataDir)
    const { driver } = app
    await driver.manage().setTimeouts({ pageLoad: 10_000, script: 60_000 })
    await driver.executeScript(FRAME_RECORDER)
    const webgl = await driver.executeScript<string>(WEBGL_VERSION)

    await openSessionWithPanel(korth, 'Bản đồ')
    await sleep(5000)
    const without = await webPss(() => webProcesses(dataHome))

    // The first open also loads the route's code, MapLibre and terra-draw, and starts the map's worker.
    const tilesBefore = gateway.requests.filter((r) => r.path.endsWith('.pbf') && !r.path.includes('/fonts/')).length
    const first = await timeOpen(driver, OPEN_MAP)
    const firstTiles = gateway.requests.filter((r) => r.path.endsWith('.pbf') && !r.path.includes('/fonts/')).length - tilesBefore
    const reopens: { firstFrame: number; withTiles: number }[] = []
    for (let i = 0; i < rounds; i++) {
      await driver.executeScript(CLOSE_MAP)
      await sleep(500)
      reopens.push(await timeOpen(driver, OPEN_MAP))
    }

    const glDriver = glLibraries(webProcesses(dataHome))
    const rect: Rect = await waitForMap(driver)
    const canvas = await driver.executeScript<string>(
      `const c = document.querySelector('[data-component="session-map-tab"] canvas.maplibregl-canvas')
       return c.width + '×' + c.height + ' px (device pixel ratio ' + devicePixelRatio + ')'`,
    )
    await sleep(3000)
    const open = await webPss(() => webProcesses(dataHome))

    // Zoom from 11 into the district, pan across it (it is about 1 km by 0.6 km: some 850 × 500 px
    // at zoom 16), and zoom out again, all with the wheel and the mouse over the map.
    const centre = { x: Math.round(rect.x + rect.width / 2), y: Math.round(rect.y + rect.height / 2) }
    const zoomStart = await zoomOf(driver)
    const zoomIn = await framesDuring(driver, () => wheel(app, centre, '4', 32, 0.1))
    const zoomed = await zoomOf(driver)
    const pan = await framesDuring(driver, () =>
      drag(
        app,
        centre,
        [
          [320, 0],
          [0, 200],
          [-640, 0],
          [0, -400],
          [640, 0],
          [0, 200],
          [-320, 0],
        ],
        8,
        0.016,
      ),
    )
    const zoomOut = await framesDuring(driver, () => wheel(app, centre, '5', 16, 0.1))
    const zoomEnd = await zoomOf(driver)
    await sleep(3000)
    const afterUse = await webPss(() => webProcesses(dataHome))

    await driver.executeScript(CLOSE_MAP)
    await sleep(5000)
    const closed = await webPss(() => webProcesses(dataHome))

    const line = (name: string, s: FrameStats) =>
      `  ${name}: ${s.fps.toFixed(1)} frames/s (${s.frames} frames in ${s.seconds.toFixed(1)} s); frame gap median ${ms(s.medianGap)}, 95th percentile ${ms(s.p95Gap)}, worst ${ms(s.worstGap)}; main thread per frame median ${ms(s.medianBusy)}`
    const mib = (p: { mib: number; each: number[] }) =>
      `${p.mib.toFixed(0)} MiB${p.each.length === 1 ? '' : ` (${p.each.length} web processes: ${p.each.map((x) => x.toFixed(0)).join(' + ')} MiB)`}`
    console.log(
      `map tab in WebKitGTK under Xvfb, ${renderer === 'app' ? "the app's own renderer set-up (DMA-BUF renderer off)" : 'DMA-BUF renderer on'}`,
    )
    console.log(`  ${webgl}; GL in the web process: ${glDriver}; map canvas ${canvas}`)
    console.log(`  ${os.cpus().length} cores, load average ${startLoad} at the start, ${loadavg()} at the end`)
    console.log('open → first frame drawn / first frame with every visible tile (MapLibre "load"):')
    console.log(`  first open (map code and worker loaded, ${firstTiles} tiles fetched): ${ms(first.firstFrame)} / ${ms(first.withTiles)}`)
    console.log(
      `  reopened, ${rounds} rounds: median ${ms(median(reopens.map((r) => r.firstFrame)))} / ${ms(median(reopens.map((r) => r.withTiles)))}, worst ${ms(Math.max(...reopens.map((r) => r.firstFrame)))} / ${ms(Math.max(...reopens.map((r) => r.withTiles)))}`,
    )
    console.log(`frames the map drew, with real X input:`)
    console.log(line(`zoom in with the wheel (${zoomStart.toFixed(1)} → ${zoomed.toFixed(1)})`, zoomIn))
    console.log(line('pan across the district (a drag of 2720 px at about 500 px/s)', pan))
    console.log(line(`zoom out with the wheel (${zoomed.toFixed(1)} → ${zoomEnd.toFixed(1)})`, zoomOut))
    console.log('web process memory (PSS):')
    console.log(`  signed in, before the map was ever opened: ${mib(without)}`)
    const more = (p: { mib: number }) => `${p.mib >= without.mib ? '+' : '-'}${Math.abs(p.mib - without.mib).toFixed(0)} MiB`
    console.log(`  map tab open and loaded: ${mib(open)} (${more(open)})`)
    console.log(`  after the zooming and panning: ${mib(afterUse)} (${more(afterUse)})`)
    console.log(`  map tab closed again: ${mib(closed)} (${more(closed)})`)
  } finally {
    await korth?.close()
    await gateway?.close()
  }
}
