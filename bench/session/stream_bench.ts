// A long reply streaming in at 200 parts a second (zelvo-cli pausing 5 ms between words; every
// `message.part.updated` carries the whole text so far), in interleaved rounds:
// - Korth, signed in, with the session open and the renderer it picks for a user (DMA-BUF off): CPU
//   of the whole app (host, web and network processes) over the reply, the share of frames in which
//   the view was at its bottom, and how much of the reply the page showed when the server finished;
// - the floor: the bare GTK + WebKitGTK window (korth-bench-floor) reading the same event stream from
//   a server of its own and showing each text as it comes (EventSource, JSON.parse, textContent).
// The agent server's own CPU is reported apart. Medians of the rounds, and the ratio to the floor.
// Run by hand after a build:  node bench/session/run_stream_bench.mjs [words=8000] [rounds=2]
// It reports figures and never fails on a slow result.
import { spawn, type ChildProcess } from 'node:child_process'
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import os from 'node:os'
import path from 'node:path'
import { freePort, repoRoot, usersEngine } from '../../web/e2e/harness'
import { openSession } from '../../web/e2e/session_driving'
import { launchSignedIn } from '../../web/e2e/signed_in'
import { startXvfb, waitListening } from '../window_helpers.mjs'
import { describeScript, INSTALL as INSTALL_SCRIPT_COUNTERS, scriptTotal, takeScript, type ScriptTime } from './page_script'
import { describeStill, measureStill, pidsOfApp } from './still_cpu'

const require = createRequire(path.join(repoRoot, 'web/package.json'))
const { Capabilities, WebDriver } = require('selenium-webdriver') as typeof import('selenium-webdriver')
const http = require('selenium-webdriver/http')

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms))
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const TICKS = 100 // clock ticks per second of /proc/<pid>/stat

interface Server {
  proc: ChildProcess
  base: string
  directory: string
}

async function startServer(project: string, stateHome: string): Promise<Server> {
  const port = await freePort()
  const proc = spawn(path.join(repoRoot, 'build/bin/zelvo-cli'), ['serve', `--port=${port}`], {
    cwd: project,
    env: { ...process.env, XDG_STATE_HOME: stateHome, ZELVO_STREAM_DELAY_MS: '5', ZELVO_IGNORE_STDIN: '1' },
    stdio: 'ignore',
  })
  const base = `http://127.0.0.1:${port}`
  for (let i = 0; ; i++) {
    try {
      const directory = ((await (await fetch(`${base}/path`)).json()) as { directory: string }).directory
      return { proc, base, directory }
    } catch (error) {
      if (i > 500) throw error
      await sleep(20)
    }
  }
}

async function call(server: Server, method: string, route: string, body?: unknown) {
  const response = await fetch(server.base + route, {
    method,
    headers: { 'content-type': 'application/json', 'x-quenra-directory': server.directory },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  if (!response.ok) throw new Error(`${method} ${route}: ${response.status} ${await response.text()}`)
  return response.json()
}

let counter = 0
async function prompt(server: Server, sessionID: string, text: string) {
  counter += 1
  const stamp = (Date.now() * 0x1000 + counter).toString(16).slice(-12)
  await call(server, 'POST', `/session/${sessionID}/message`, {
    messageID: `msg_${stamp}BenchStream00`,
    agent: 'build',
    model: { providerID: 'zelvo', modelID: 'scripted' },
    parts: [{ id: `prt_${stamp}BenchStream00`, type: 'text', text }],
  })
}

async function busy(server: Server, sessionID: string): Promise<boolean> {
  return Boolean(((await call(server, 'GET', '/session/status')) as Record<string, unknown>)[sessionID])
}

const APP_PROCESSES = /^(?:korth|korth-bench-flo|WebKitWebProces|WebKitNetworkPr)$/
// Threads of those processes (KORTH_BENCH_THREADS=1), for a look at where the time goes.
const threads = new Map<string, number>()

/**
 * CPU ticks of each process of one app, by pid: those that carry its private XDG_RUNTIME_DIR (other
 * apps on this machine run with displays of the same number now and then).
 */
function ticksOfApp(runtimeDir: string): Map<number, number> {
  const ticks = new Map<number, number>()
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`XDG_RUNTIME_DIR=${runtimeDir}`)) continue
      if (!APP_PROCESSES.test(readFileSync(`/proc/${pid}/comm`, 'utf8').trim())) continue
      ticks.set(Number(pid), ticksOf(Number(pid)))
      if (process.env.KORTH_BENCH_THREADS) {
        for (const tid of readdirSync(`/proc/${pid}/task`)) {
          const name = readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim()
          const fields = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8').split(') ')[1].split(' ')
          threads.set(`${pid}/${tid}/${name}`, Number(fields[11]) + Number(fields[12]))
        }
      }
    } catch {
      // gone meanwhile
    }
  }
  return ticks
}

/**
 * KORTH_BENCH_PAINT=1: CPU ticks of one app's threads by role: each process's main thread apart
 * (in the web process that thread styles, lays out and paints the page into the image the host is
 * sent, with the DMA-BUF renderer off), every other thread of a process together. A thread that
 * ends between two samples takes its time with it; the engine's threads live as long as the window.
 */
function ticksByThread(runtimeDir: string): Map<string, number> {
  const ticks = new Map<string, number>()
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`XDG_RUNTIME_DIR=${runtimeDir}`)) continue
      const comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim()
      if (!APP_PROCESSES.test(comm)) continue
      const kind = comm.startsWith('WebKitWeb') ? 'web' : comm.startsWith('WebKitNet') ? 'network' : 'host'
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const fields = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8').split(') ')[1].split(' ')
        const role = `${kind} ${tid === pid ? 'main thread' : 'other threads'}`
        ticks.set(role, (ticks.get(role) ?? 0) + Number(fields[11]) + Number(fields[12]))
      }
    } catch {
      // gone meanwhile
    }
  }
  return ticks
}

/** Resident memory of one app's network process, in KiB (0 when it is not found). */
function networkRss(runtimeDir: string): number {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (readFileSync(`/proc/${pid}/comm`, 'utf8').trim() !== 'WebKitNetworkPr') continue
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`XDG_RUNTIME_DIR=${runtimeDir}`)) continue
      return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0)
    } catch {
      // gone meanwhile
    }
  }
  return 0
}

/** Ticks spent between two samples by the processes alive at the second (new ones from zero). */
function spent(before: Map<number, number>, after: Map<number, number>): number {
  let total = 0
  for (const [pid, ticks] of after) total += ticks - (before.get(pid) ?? 0)
  return total
}

function spentByName(before: Map<number, number>, after: Map<number, number>): Record<string, number> {
  const by: Record<string, number> = {}
  for (const [pid, ticks] of after) {
    let name = String(pid)
    try {
      name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim()
    } catch {
      // gone meanwhile
    }
    by[name] = (by[name] ?? 0) + ticks - (before.get(pid) ?? 0)
  }
  return by
}

function ticksOf(pid: number): number {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')
  return Number(fields[11]) + Number(fields[12])
}

interface Round {
  cpu: number
  /** KORTH_BENCH_PAINT=1: ms of CPU by thread role over the reply. */
  threads?: Map<string, number>
  /** Share of a core by process name. */
  by: Record<string, number>
  server: number
  seconds: number
  atBottom?: number
  paintedAtBottom?: number
  shownAtEnd?: number
  caughtUp?: number
  /** KiB the network process's resident memory grew over the reply. */
  networkGrowth: number
}

const STILL_SECONDS = 15
const STILL_SETTLE_MS = 5000

/** CPU of one app's processes over STILL_SECONDS in which nothing touches the window (bench/session/still_cpu.ts). */
async function stillCpu(runtimeDir: string, what: string): Promise<number> {
  const still = await measureStill(pidsOfApp(runtimeDir, APP_PROCESSES), STILL_SECONDS)
  if (process.env.KORTH_BENCH_THREADS) console.error(describeStill(what, still))
  return still.share
}

/** The threads that spent more than `least` of a core since `before`, busiest first. */
function printBusiest(title: string, before: Map<string, number>, seconds: number, least: number) {
  const busiest = [...threads].map(
    ([key, t]) => [key.split('/').slice(1).join('/'), (t - (before.get(key) ?? 0)) / TICKS / seconds] as const,
  )
  console.error(
    title,
    JSON.stringify(
      busiest
        .filter(([, v]) => v > least)
        .sort((a, b) => b[1] - a[1])
        .slice(0, 10)
        .map(([name, v]) => [name, Number(v.toFixed(4))]),
    ),
  )
}

/** Streams one reply while `measure` samples the page; CPU over the reply from the first part to idle. */
async function streamOnce(server: Server, sessionID: string, words: number, runtimeDir: string): Promise<Round> {
  const paint = Boolean(process.env.KORTH_BENCH_PAINT)
  const threadsAtStart = paint ? ticksByThread(runtimeDir) : undefined
  const rssAtStart = networkRss(runtimeDir)
  const startTicks = ticksOfApp(runtimeDir)
  const serverTicks = ticksOf(server.proc.pid!)
  const started = Date.now()
  await prompt(server, sessionID, `A long reply #long:${words}`)
  while (await busy(server, sessionID)) await sleep(20)
  const seconds = (Date.now() - started) / 1000
  const threadsBefore = new Map(threads)
  const endTicks = ticksOfApp(runtimeDir)
  const threadsAtEnd = paint ? ticksByThread(runtimeDir) : undefined
  if (process.env.KORTH_BENCH_THREADS) printBusiest('busiest threads:', threadsBefore, (Date.now() - started) / 1000, 0.02)
  const by = Object.fromEntries(Object.entries(spentByName(startTicks, endTicks)).map(([name, ticks]) => [name, ticks / TICKS / seconds]))
  return {
    cpu: spent(startTicks, endTicks) / TICKS / seconds,
    by,
    server: (ticksOf(server.proc.pid!) - serverTicks) / TICKS / seconds,
    seconds,
    networkGrowth: networkRss(runtimeDir) - rssAtStart,
    threads:
      threadsAtEnd &&
      new Map([...threadsAtEnd].map(([role, ticks]) => [role, ((ticks - (threadsAtStart!.get(role) ?? 0)) * 1000) / TICKS])),
  }
}

// In the app: each frame, whether the session's scroller is at its bottom, and how much of the newest
// reply's text the page shows. Two readings of the bottom: in the frame's callback, before the frame's
// layout and its observers (new text is then measured against the scroll of the frame before, a
// state never painted), and in the first task after the frame, as it was painted.
const SAMPLE = `
  window.__stream = { frames: 0, bottom: 0, painted: 0, paintedBottom: 0, shown: 0 }
  const s = window.__stream
  const atBottom = (scroller) => scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop < 12
  // Outside the page's own script time, where that is counted (KORTH_BENCH_SCRIPT).
  const raw = window.__script?.raw ?? {}
  const raf = raw.requestAnimationFrame ?? requestAnimationFrame
  const after = new MessageChannel()
  const onAfter = () => {
    const scroller = document.querySelector('[data-slot="session-scroller"]')
    if (!scroller || s.stop) return
    s.painted++
    if (atBottom(scroller)) s.paintedBottom++
  }
  if (raw.portOnMessage) raw.portOnMessage.call(after.port1, onAfter)
  else after.port1.onmessage = onAfter
  const post = raw.postMessage ?? MessagePort.prototype.postMessage
  const frame = () => {
    const scroller = document.querySelector('[data-slot="session-scroller"]')
    if (scroller) {
      s.frames++
      if (atBottom(scroller)) s.bottom++
    }
    const views = document.querySelectorAll('[data-slot="session-scroller"] [data-component="markdown"]')
    s.shown = Math.max(0, ...[...views].map((v) => v.textContent.length))
    post.call(after.port2, 0)
    if (!s.stop) raf(frame)
  }
  raf(frame)`

// KORTH_BENCH_PROFILE=1: where the page's main thread spends its time while the reply streams, by
// kind of callback (time inside callbacks of each kind, and what the microtasks they queued took).
const PROFILE = `
  const spent = (window.__profile = {})
  const note = (kind, t) => { const d = performance.now() - t; spent[kind] = (spent[kind] ?? 0) + d }
  const wrap = (kind, fn) => function (...args) { const t = performance.now(); try { return fn.apply(this, args) } finally { note(kind, t) } }
  const parse = JSON.parse
  JSON.parse = function (...args) { const t = performance.now(); try { return parse.apply(this, args) } finally { note('JSON.parse', t) } }
  const raf = window.requestAnimationFrame
  window.requestAnimationFrame = (cb) => raf((time) => wrap('animation frame', cb)(time))
  const timeout = window.setTimeout
  window.setTimeout = (cb, ms, ...rest) => timeout(typeof cb === 'function' ? wrap('timer', cb) : cb, ms, ...rest)
  const split = String.prototype.split
  String.prototype.split = function (...args) { if (this.length < 4096) return split.apply(this, args); const t = performance.now(); try { return split.apply(this, args) } finally { note('String.split of long texts', t); spent['long splits'] = (spent['long splits'] ?? 0) + 1; spent['chars split'] = (spent['chars split'] ?? 0) + this.length } }
  const decode = TextDecoder.prototype.decode
  TextDecoder.prototype.decode = function (...args) { const t = performance.now(); try { return decode.apply(this, args) } finally { note('TextDecoder', t) } }
  const read = ReadableStreamDefaultReader.prototype.read
  ReadableStreamDefaultReader.prototype.read = function (...args) { return read.apply(this, args).then((r) => { const t = performance.now(); queueMicrotask(() => note('after a stream read (to the next microtask checkpoint)', t)); return r }) }
  let last = performance.now()
  spent.frames = 0
  const channel = new MessageChannel()
  let renderStart = 0
  channel.port1.onmessage = () => { spent['frame rendering (after the frame callbacks)'] = (spent['frame rendering (after the frame callbacks)'] ?? 0) + performance.now() - renderStart }
  const frame = (now) => { renderStart = performance.now(); channel.port2.postMessage(0); spent.frames++; spent['frame gaps over 50 ms'] = (spent['frame gaps over 50 ms'] ?? 0) + (now - last > 50 ? now - last : 0); last = now; if (!spent.stop) raf(frame) }
  raf(frame)`

// KORTH_BENCH_FRAMES=1, in both windows: each frame's rendering on the page's main thread, from its
// frame callbacks to the first task after it (style, layout, paint and the layer flush), to compare a
// streaming frame's cost with the floor's.
const FRAMES = `
  const frames = (window.__frames = { rendering: [], stop: false })
  const channel = new MessageChannel()
  let start = 0
  channel.port1.onmessage = () => frames.rendering.push(performance.now() - start)
  const frame = () => { start = performance.now(); channel.port2.postMessage(0); if (!frames.stop) requestAnimationFrame(frame) }
  requestAnimationFrame(frame)`

// KORTH_BENCH_PAINT=1, in both windows: the frames the page drew while the reply streamed.
const COUNT_FRAMES = `
  const counted = (window.__drawn = { frames: 0, stop: false })
  const frame = () => { counted.frames++; if (!counted.stop) requestAnimationFrame(frame) }
  requestAnimationFrame(frame)`
const takeDrawn = async (driver: import('selenium-webdriver').WebDriver) =>
  driver.executeScript<number>('window.__drawn.stop = true; return window.__drawn.frames')

const takeFrames = async (driver: import('selenium-webdriver').WebDriver) =>
  driver.executeScript<number[]>('window.__frames.stop = true; return window.__frames.rendering')

// In the floor: the same stream, each text shown as it comes.
const FLOOR_PAGE = `
  const pre = document.createElement('pre')
  pre.style.whiteSpace = 'pre-wrap'
  const shown = document.createTextNode('')
  pre.append(shown)
  document.body.replaceChildren(pre)
  const show = (item) => {
    const payload = item.payload ?? item
    if (payload.type !== 'message.part.updated' || payload.properties.part.type !== 'text') return
    const text = payload.properties.part.text
    if (text.startsWith(shown.data)) shown.appendData(text.slice(shown.data.length))
    else shown.data = text
  }`
const FLOOR = `${FLOOR_PAGE}
  const source = new EventSource('/global/event')
  source.onmessage = (event) => show(JSON.parse(event.data))
  window.__source = source`

// KORTH_BENCH_FLOOR_FETCH=1: the floor reads the stream with fetch and a stream reader instead, cutting
// events as plainly as can be, to tell what reading a response body costs the page's script here.
const FLOOR_FETCH = `${FLOOR_PAGE}
  const controller = new AbortController()
  const streaming = { stream: true }
  ;(async () => {
    const response = await fetch('/global/event', { cache: 'no-store', signal: controller.signal })
    const reader = response.body.getReader()
    const decoder = new TextDecoder()
    let pending = ''
    for (;;) {
      const { done, value } = await reader.read()
      if (done) break
      pending += decoder.decode(value, streaming)
      for (let at = pending.indexOf('\\n\\n'); at >= 0; at = pending.indexOf('\\n\\n')) {
        const block = pending.slice(0, at)
        pending = pending.slice(at + 2)
        const data = block.indexOf('data: ')
        if (data >= 0) show(JSON.parse(block.slice(data + 6)))
      }
    }
  })().catch(() => {})
  window.__source = { close: () => controller.abort() }`

// In the floor: an editable block like the composer's, given the focus.
const FOCUSED_FIELD = `
  const field = document.createElement('div')
  field.contentEditable = 'true'
  field.style.cssText = 'min-height: 48px; padding: 8px; border: 1px solid #ccc'
  document.body.append(field)
  field.focus()
  return document.hasFocus() && document.activeElement === field`

/**
 * CPU per drawn frame by thread role (the median of the rounds), with Korth's ratio to the floor.
 * The frames are the page's animation frames while the reply streamed; the stream changes the text
 * every 5 ms, so each of them has something to repaint.
 */
function printFrameCpu(app: Round[], appDrawn: number[], floor: Round[], floorDrawn: number[]) {
  const perFrame = (rounds: Round[], drawn: number[], role: (name: string) => boolean) =>
    median(rounds.map((r, i) => [...r.threads!].filter(([name]) => role(name)).reduce((t, [, v]) => t + v, 0) / Math.max(1, drawn[i])))
  const rows: [string, (name: string) => boolean][] = [
    ['web process main thread (script, style, layout, paint)', (n) => n === 'web main thread'],
    ['web process other threads', (n) => n === 'web other threads'],
    ['host main thread (the painted image to the window)', (n) => n === 'host main thread'],
    ['host other threads', (n) => n === 'host other threads'],
    ['whole app', () => true],
  ]
  console.log(
    `  CPU per drawn frame while the reply streamed (frames per round: Korth ${appDrawn.join(', ')}; the floor ${floorDrawn.join(', ')}):`,
  )
  for (const [title, role] of rows) {
    const [a, f] = [perFrame(app, appDrawn, role), perFrame(floor, floorDrawn, role)]
    console.log(`    ${title}: Korth ${a.toFixed(1)} ms, the floor ${f.toFixed(1)} ms, ${f > 0 ? `${(a / f).toFixed(2)}×` : '–'}`)
  }
}

export async function run(words: number, rounds: number): Promise<void> {
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-bench-stream-'))
  const project = path.join(scratch, 'project')
  mkdirSync(project, { recursive: true })
  writeFileSync(path.join(project, 'README.md'), '# Project\n')
  const procs: ChildProcess[] = []
  let korth: Awaited<ReturnType<typeof launchSignedIn>> | undefined
  let floorDriver: import('selenium-webdriver').WebDriver | undefined
  const kill = (proc: ChildProcess | undefined, group = false) => {
    try {
      if (proc?.pid) process.kill(group ? -proc.pid : proc.pid, 'SIGKILL')
    } catch {
      // already gone
    }
  }
  try {
    const appServer = await startServer(project, path.join(scratch, 'state-app'))
    const floorServer = await startServer(project, path.join(scratch, 'state-floor'))
    procs.push(appServer.proc, floorServer.proc)
    // KORTH_BENCH_GTK_SETTINGS="<key>=<value>;…": the desktop's GTK settings for both windows (for one,
    // gtk-cursor-blink-timeout=2147483647 keeps a caret blinking as the engine alone would).
    const gtkConfig: Record<string, string> = {}
    if (process.env.KORTH_BENCH_GTK_SETTINGS) {
      gtkConfig.XDG_CONFIG_HOME = path.join(scratch, 'config')
      mkdirSync(path.join(scratch, 'config/gtk-3.0'), { recursive: true })
      const lines = process.env.KORTH_BENCH_GTK_SETTINGS.split(';').map((line) => line.trim())
      writeFileSync(path.join(scratch, 'config/gtk-3.0/settings.ini'), ['[Settings]', ...lines, ''].join('\n'))
    }
    korth = await launchSignedIn({
      cwd: project,
      env: { ...usersEngine, ...gtkConfig, ZELVO_PORT: String(new URL(appServer.base).port) },
    })
    const driver = korth.app.driver
    await driver.manage().setTimeouts({ script: 60_000 })

    // The floor window on a display of its own, on its own server's address (so its page may read the stream).
    const { proc: xvfb, display: floorDisplay } = await startXvfb()
    procs.push(xvfb)
    const driverPort = await freePort()
    const env: Record<string, string | undefined> = {
      ...process.env,
      DISPLAY: floorDisplay,
      XDG_RUNTIME_DIR: path.join(scratch, 'runtime'),
      ...gtkConfig,
    }
    mkdirSync(env.XDG_RUNTIME_DIR!, { mode: 0o700 })
    delete env.WEBKIT_DISABLE_DMABUF_RENDERER
    const floorWebDriver = spawn('WebKitWebDriver', [`--port=${driverPort}`], { stdio: 'ignore', detached: true, env })
    procs.push(floorWebDriver)
    await waitListening(driverPort)
    const caps = new Capabilities()
    caps.set('browserName', 'Korth floor')
    caps.set('webkitgtk:browserOptions', { binary: path.join(repoRoot, 'build/bin/korth-bench-floor'), args: ['--automation'] })
    floorDriver = await WebDriver.createSession(new http.Executor(new http.HttpClient(`http://127.0.0.1:${driverPort}`)), caps)
    await floorDriver.get(`${floorServer.base}/global/health`)

    const app: Round[] = []
    const floor: Round[] = []
    const [appFrames, floorFrames]: number[][] = [[], []]
    const [appDrawn, floorDrawn]: number[][] = [[], []]
    const [appScript, floorScript]: ScriptTime[][] = [[], []]
    for (let round = 0; round < rounds; round++) {
      const { id } = (await call(appServer, 'POST', '/session', { title: `Streaming ${round}` })) as { id: string }
      // KORTH_BENCH_SCRIPT=1: the page's script time over the reply, counted the same way in both
      // windows (page_script.ts), installed before the session's views are made.
      if (process.env.KORTH_BENCH_SCRIPT) await driver.executeScript(INSTALL_SCRIPT_COUNTERS)
      await openSession(driver, id)
      await sleep(1500)
      await driver.executeScript(SAMPLE)
      if (process.env.KORTH_BENCH_PROFILE) await driver.executeScript(PROFILE)
      if (process.env.KORTH_BENCH_FRAMES) await driver.executeScript(FRAMES)
      if (process.env.KORTH_BENCH_PAINT) await driver.executeScript(COUNT_FRAMES)
      // KORTH_BENCH_INSTANT_SCROLL=1: every scroll jumps instead of gliding, to see what gliding costs.
      if (process.env.KORTH_BENCH_INSTANT_SCROLL) {
        await driver.executeScript(
          `const to = Element.prototype.scrollTo; Element.prototype.scrollTo = function (options, y) { return typeof options === 'object' ? to.call(this, { ...options, behavior: 'auto' }) : to.call(this, options, y) }`,
        )
      }
      // KORTH_BENCH_CSS=<rules>: style rules laid over the page while the reply streams, to see what
      // a part of it costs (for one, `[data-component="text-part"] { display: none }`).
      if (process.env.KORTH_BENCH_CSS) {
        await driver.executeScript(
          `const style = document.createElement('style'); style.textContent = arguments[0]; document.head.append(style)`,
          process.env.KORTH_BENCH_CSS,
        )
      }
      if (process.env.KORTH_BENCH_SCRIPT) await driver.executeScript('window.__script.start()')
      const result = await streamOnce(appServer, id, words, korth.app.runtimeDir)
      if (process.env.KORTH_BENCH_SCRIPT) appScript.push(await takeScript(driver))
      // Frames over the reply alone, as its CPU is (not the catching up below).
      if (process.env.KORTH_BENCH_PAINT) appDrawn.push(await takeDrawn(driver))
      const atEnd = await driver.executeScript<{ frames: number; bottom: number; painted: number; paintedBottom: number; shown: number }>(
        'return window.__stream',
      )
      // The page has caught up once what it shows stops growing.
      const idleAt = Date.now()
      let shown = atEnd.shown
      let changedAt = idleAt
      while (Date.now() - changedAt < 1000 && Date.now() - idleAt < 30_000) {
        await sleep(20)
        const now = await driver.executeScript<number>('return window.__stream.shown')
        if (now !== shown) [shown, changedAt] = [now, Date.now()]
      }
      await driver.executeScript('window.__stream.stop = true')
      if (process.env.KORTH_BENCH_PROFILE) {
        const profile = await driver.executeScript<Record<string, number>>('window.__profile.stop = true; return window.__profile')
        console.error(
          `main thread over ${result.seconds.toFixed(1)} s of streaming (ms):`,
          JSON.stringify(profile, (_, v) => (typeof v === 'number' ? Math.round(v) : v)),
        )
      }
      if (process.env.KORTH_BENCH_FRAMES) appFrames.push(...(await takeFrames(driver)))
      app.push({
        ...result,
        atBottom: atEnd.bottom / Math.max(1, atEnd.frames),
        paintedAtBottom: atEnd.paintedBottom / Math.max(1, atEnd.painted),
        shownAtEnd: atEnd.shown / Math.max(1, shown),
        caughtUp: changedAt - idleAt,
      })

      const floorSession = (await call(floorServer, 'POST', '/session', { title: `Floor ${round}` })) as { id: string }
      if (process.env.KORTH_BENCH_SCRIPT) await floorDriver.executeScript(INSTALL_SCRIPT_COUNTERS)
      await floorDriver.executeScript(process.env.KORTH_BENCH_FLOOR_FETCH ? FLOOR_FETCH : FLOOR)
      await sleep(1500)
      if (process.env.KORTH_BENCH_FRAMES) await floorDriver.executeScript(FRAMES)
      if (process.env.KORTH_BENCH_PAINT) await floorDriver.executeScript(COUNT_FRAMES)
      if (process.env.KORTH_BENCH_SCRIPT) await floorDriver.executeScript('window.__script.start()')
      floor.push(await streamOnce(floorServer, floorSession.id, words, env.XDG_RUNTIME_DIR!))
      if (process.env.KORTH_BENCH_SCRIPT) floorScript.push(await takeScript(floorDriver))
      if (process.env.KORTH_BENCH_FRAMES) floorFrames.push(...(await takeFrames(floorDriver)))
      if (process.env.KORTH_BENCH_PAINT) floorDrawn.push(await takeDrawn(floorDriver))
      await floorDriver.executeScript('window.__source.close()')
    }
    // Each window standing still with a finished reply shown, once what the stream left behind has settled.
    // The composer keeps the focus, and a focused field's caret blinks: the floor is measured bare and
    // then with a focused field of the same kind (an editable block), whose caret blinks as the engine
    // lets it.
    // Korth's scripts run first: their own work (the script compiled and run) settles with the rest
    // and is not counted as the still window's.
    const composerFocused = await driver.executeScript<boolean>(
      `return document.hasFocus() && !!document.activeElement?.closest('[data-slot="prompt-input-editor"]')`,
    )
    // Who asks for frames and timers while the window stands still (the callers' stacks, counted).
    const STILL_CALLERS = `
      const callers = (window.__stillCallers = {})
      const note = (kind) => { const at = kind + ' ' + (new Error().stack ?? '').split('\\n').slice(2, 5).join(' < '); callers[at] = (callers[at] ?? 0) + 1 }
      const raf = window.requestAnimationFrame
      window.requestAnimationFrame = (cb) => (note('frame'), raf(cb))
      const timeout = window.setTimeout
      window.setTimeout = (...args) => (note('timeout ' + args[1]), timeout(...args))
      const interval = window.setInterval
      window.setInterval = (...args) => (note('interval ' + args[1]), interval(...args))`
    await driver.executeScript(STILL_CALLERS)
    await sleep(STILL_SETTLE_MS)
    const stillFloor = await stillCpu(env.XDG_RUNTIME_DIR!, 'floor')
    const floorFieldFocused = await floorDriver.executeScript<boolean>(FOCUSED_FIELD)
    const stillFloorField = await stillCpu(env.XDG_RUNTIME_DIR!, 'floor with a focused field')
    const stillApp = await stillCpu(korth.app.runtimeDir, 'Korth')
    console.error('Korth, callers while still:', JSON.stringify(await driver.executeScript('return window.__stillCallers'), null, 1))
    // The same window with no field focused, to tell what the focus costs.
    await driver.executeScript('document.activeElement?.blur()')
    await sleep(STILL_SETTLE_MS)
    const stillAppBlurred = await stillCpu(korth.app.runtimeDir, 'Korth with no field focused')
    // What still moves in the page: running animations, by element and name.
    const moving = await driver.executeScript<string[]>(
      `return document.getAnimations().filter((a) => a.playState === 'running').map((a) => {
         const el = a.effect?.target
         const name = el?.closest?.('[data-slot],[data-component]')
         return (a.animationName ?? a.constructor.name) + ' on ' + (el?.tagName ?? '?') + ' in ' + (name?.dataset.slot ?? name?.dataset.component ?? '?') + (el?.checkVisibility?.() ? '' : ' (not visible)')
       })`,
    )
    if (moving.length) console.error('Korth, animations running while still:', JSON.stringify(moving))

    const load = readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')
    const pct = (v: number) => `${(v * 100).toFixed(0)} %`
    console.log(`A reply of ${words} words at 200 parts/s, ${rounds} rounds each, interleaved (medians);`)
    console.log(`machine load average at the end: ${load} (${os.cpus().length} cores)`)
    const appCpu = median(app.map((r) => r.cpu))
    const floorCpu = median(floor.map((r) => r.cpu))
    console.log(
      `  Korth (host, web and network processes): ${pct(appCpu)} of a core, ${(appCpu / floorCpu).toFixed(2)}× the floor (${pct(floorCpu)})`,
    )
    const names = [...new Set(app.flatMap((r) => Object.keys(r.by)))]
    console.log(`    by process: ${names.map((n) => `${n} ${pct(median(app.map((r) => r.by[n] ?? 0)))}`).join(', ')}`)
    const floorNames = [...new Set(floor.flatMap((r) => Object.keys(r.by)))]
    console.log(`    floor by process: ${floorNames.map((n) => `${n} ${pct(median(floor.map((r) => r.by[n] ?? 0)))}`).join(', ')}`)
    console.log(
      `  reply streamed in ${median(app.map((r) => r.seconds)).toFixed(1)} s (floor's ${median(floor.map((r) => r.seconds)).toFixed(1)} s)`,
    )
    const stillPct = (v: number) => `${(v * 100).toFixed(3)} %`
    console.log(
      `  a still window afterwards (a finished reply shown, untouched for ${STILL_SECONDS} s): Korth ${stillPct(stillApp)} of a core (composer ${composerFocused ? '' : 'not '}focused), the floor ${stillPct(stillFloor)}, the floor with a focused field ${stillPct(stillFloorField)}${floorFieldFocused ? '' : ' (it did not take the focus)'}; Korth with no field focused ${stillPct(stillAppBlurred)}`,
    )
    if (appFrames.length && floorFrames.length) {
      const at = (values: number[], share: number) => [...values].sort((a, b) => a - b)[Math.floor(values.length * share)]
      const [appMedian, floorMedian] = [median(appFrames), median(floorFrames)]
      console.log(
        `  a streaming frame's rendering on the main thread: Korth median ${appMedian.toFixed(1)} ms (p90 ${at(appFrames, 0.9).toFixed(1)}, ${appFrames.length} frames), the floor ${floorMedian.toFixed(1)} ms (p90 ${at(floorFrames, 0.9).toFixed(1)}, ${floorFrames.length} frames), ${(appMedian / floorMedian).toFixed(2)}×`,
      )
    }
    if (process.env.KORTH_BENCH_PAINT) printFrameCpu(app, appDrawn, floor, floorDrawn)
    if (appScript.length) {
      const per10s = (times: ScriptTime[]) => median(times.map((t) => (scriptTotal(t) / t.seconds) * 10))
      const [a, f] = [per10s(appScript), per10s(floorScript)]
      console.log(
        `  script on the page's main thread per 10 s of the reply: Korth ${(a / 1000).toFixed(2)} s, the floor ${(f / 1000).toFixed(2)} s, ${(a / f).toFixed(2)}×`,
      )
      appScript.forEach((t, i) => console.log(`    Korth round ${i + 1}: ${describeScript(t)}`))
      floorScript.forEach((t, i) => console.log(`    floor round ${i + 1}: ${describeScript(t)}`))
    }
    const growth = (rounds: Round[]) => `${(median(rounds.map((r) => r.networkGrowth)) / 1024).toFixed(1)} MiB`
    console.log(`  the network process's memory grew over the reply by ${growth(app)} (the floor's ${growth(floor)})`)
    console.log(`  agent server apart: ${pct(median(app.map((r) => r.server)))} of a core`)
    console.log(
      `  view at its bottom in ${pct(median(app.map((r) => r.atBottom!)))} of frames read in their callbacks, ${pct(median(app.map((r) => r.paintedAtBottom!)))} as painted`,
    )
    console.log(
      `  shown when the server finished: ${pct(median(app.map((r) => r.shownAtEnd!)))} of the reply; all of it ${median(app.map((r) => r.caughtUp!)).toFixed(0)} ms later (rounds: ${app.map((r) => pct(r.shownAtEnd!)).join(', ')})`,
    )
  } finally {
    await floorDriver?.quit().catch(() => {})
    await korth?.close()
    for (const proc of procs) kill(proc, proc.spawnargs[0] !== path.join(repoRoot, 'build/bin/zelvo-cli'))
    rmSync(scratch, { recursive: true, force: true })
  }
}
