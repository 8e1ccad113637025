// Terminal throughput against its floor. The same output (a shell of the zelvo-cli stand-in printing
// about N MB of base64 text) goes through the server's terminal socket into:
// - Korth: the terminal pane of the signed-in window, with the renderer the app runs with for its
//   users (DMA-BUF renderer off), not the end-to-end tests' set-up;
// - the floor: a bare page holding only the same terminal emulator with the same settings, in a
//   bare GTK + WebKitGTK window (korth-bench-floor, same renderer) on a display of its own, fed by
//   its own terminal of the same server.
// Rounds alternate between the two, as the machine is shared. For each it reports the time from the
// first byte the page received to the end painted on screen (MB/s; a page may receive faster than
// it writes, so the last byte received alone would flatter it), and the page's frames meanwhile
// (median, 95th percentile and worst gap between animation frames); then the medians and Korth's
// ratio to the floor. Figures only: nothing here fails on a slow result.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import os from 'node:os'
import path from 'node:path'
import type { WebDriver } from 'selenium-webdriver'
import { sendX, usersEngine } from '../../web/e2e/harness'
import { openSession } from '../../web/e2e/session_driving'
import { createSession, launchSignedIn, type SignedInKorth } from '../../web/e2e/signed_in'
import { launchFloor, type FloorWindow } from '../floor_window'
import { median, sleep } from '../window_helpers.mjs'

const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..')
// Packages of the web project, which the bench borrows from there.
const webRequire = createRequire(path.join(repo, 'web/package.json'))

const percentile = (values: number[], p: number) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))] ?? NaN
const loadavg = () =>
  os
    .loadavg()
    .map((x) => x.toFixed(1))
    .join(' ')

// Counts what the terminal socket delivers and keeps every animation frame's time, from inside the
// page, in Korth and in the floor alike. The end is the moment the marker went into the emulator's
// engine (a page may receive faster than it writes), seen by wrapping the engine's write; the
// marker is computed by the shell, so the echo of the command never matches it. The probe also
// times, on the page's one thread, the engine's write (parsing the output), the socket's message
// handlers, and the animation-frame callbacks (drawing, and in Korth the writing it defers to
// frames), so a round says where its time went.
const PROBE = `
  if (window.__terminalBench) return
  const probe = (window.__terminalBench = {
    armed: false, bytes: 0, messages: 0, first: 0, done: 0, painted: 0, frames: [], tail: '', socket: undefined,
    engine: 0, handlers: 0, callbacks: 0,
  })
  const counting = () => probe.armed && !probe.painted
  const Native = window.WebSocket
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args)
      if (String(args[0]).includes('/pty/')) probe.socket = this
      this.addEventListener('message', (event) => {
        if (typeof event.data !== 'string' || !counting()) return
        if (!probe.first) probe.first = performance.now()
        probe.bytes += event.data.length
        probe.messages += 1
      })
    }
    addEventListener(type, listener, options) {
      if (type !== 'message' || typeof listener !== 'function') return super.addEventListener(type, listener, options)
      return super.addEventListener(type, function (event) {
        const start = performance.now()
        try {
          return listener.call(this, event)
        } finally {
          if (counting()) probe.handlers += performance.now() - start
        }
      }, options)
    }
  }
  const instantiate = WebAssembly.instantiate.bind(WebAssembly)
  WebAssembly.instantiate = async (source, imports) => {
    const result = await instantiate(source, imports)
    const instance = result instanceof WebAssembly.Instance ? result : result.instance
    const write = instance.exports.ghostty_terminal_write
    if (!write) return result
    const memory = instance.exports.memory
    const exports = { ...instance.exports }
    exports.ghostty_terminal_write = (handle, pointer, length) => {
      const start = performance.now()
      try {
        return write(handle, pointer, length)
      } finally {
        if (counting() && probe.first) {
          probe.engine += performance.now() - start
          const seen = probe.tail + new TextDecoder().decode(new Uint8Array(memory.buffer, pointer, length))
          probe.tail = seen.slice(-16)
          if (!probe.done && seen.includes('BENCH-2')) {
            probe.done = performance.now()
            request(() => request(() => (probe.painted = performance.now())))
          }
        }
      }
    }
    const wrapped = { exports }
    return result instanceof WebAssembly.Instance ? wrapped : { module: result.module, instance: wrapped }
  }
  const request = window.requestAnimationFrame.bind(window)
  window.requestAnimationFrame = (callback) => request((time) => {
    const start = performance.now()
    try {
      callback(time)
    } finally {
      if (counting()) probe.callbacks += performance.now() - start
    }
  })
  const tick = (time) => {
    if (counting()) probe.frames.push(time)
    request(tick)
  }
  request(tick)
`

interface Round {
  megabytes: number
  messages: number
  /** From the first byte received to the end painted. */
  seconds: number
  /** From the end going into the engine to it painted. */
  paintedAfter: number
  gaps: number[]
  /** Main-thread seconds in the engine's write, in the socket's message handlers, in animation-frame callbacks. */
  engine: number
  handlers: number
  callbacks: number
}

/** Sends the command through the page's terminal socket and waits until the end was painted. */
async function flood(driver: WebDriver, megabytes: number): Promise<Round> {
  // base64 writes 4 characters for every 3 bytes, plus a line break every 76.
  const input = Math.round((megabytes * 1_000_000 * 3 * 76) / (4 * 77))
  await driver.executeScript(
    `
    const probe = window.__terminalBench
    Object.assign(probe, { armed: true, bytes: 0, messages: 0, first: 0, done: 0, painted: 0, frames: [], tail: '', engine: 0, handlers: 0, callbacks: 0 })
    probe.socket.send(arguments[0])`,
    `clear; head -c ${input} /dev/urandom | base64; echo BENCH-$((1+1))\r`,
  )
  await driver.wait(
    () => driver.executeScript<boolean>('return !!window.__terminalBench.painted'),
    30 * 60_000,
    'the output never reached its end',
  )
  const probe = await driver.executeScript<{
    bytes: number
    messages: number
    first: number
    done: number
    painted: number
    frames: number[]
    engine: number
    handlers: number
    callbacks: number
  }>('const p = window.__terminalBench; p.armed = false; const { socket, ...rest } = p; return rest')
  const frames = probe.frames.filter((time) => time >= probe.first && time <= probe.painted)
  return {
    megabytes: probe.bytes / 1e6,
    messages: probe.messages,
    seconds: (probe.painted - probe.first) / 1000,
    engine: probe.engine / 1000,
    handlers: probe.handlers / 1000,
    callbacks: probe.callbacks / 1000,
    paintedAfter: probe.painted - probe.done,
    gaps: frames.slice(1).map((time, i) => time - frames[i]),
  }
}

// ---- Korth

async function korthTerminal(project: string): Promise<{ korth: SignedInKorth; size: { width: number; height: number } }> {
  const korth = await launchSignedIn({ cwd: project, env: usersEngine })
  const { driver } = korth.app
  await driver.manage().setTimeouts({ script: 60_000 })
  const { id } = await createSession(korth.server, 'Terminal benchmark')
  await openSession(driver, id)
  await driver.executeScript(PROBE)
  sendX(korth.app, 'key', 'ctrl+grave')
  await driver.wait(
    () => driver.executeScript<boolean>('return window.__terminalBench.socket?.readyState === WebSocket.OPEN'),
    30_000,
    'the terminal never connected',
  )
  const size = await driver.executeScript<{ width: number; height: number }>(
    `const r = document.querySelector('[data-component="terminal"] canvas').getBoundingClientRect(); return { width: r.width, height: r.height }`,
  )
  return { korth, size }
}

// ---- the floor

/** The bare terminal page: the emulator, its fit add-on and the socket, nothing else. */
const FLOOR_PAGE = `
  const [library, wasm, url, box] = arguments
  document.open()
  document.write('<!doctype html><html><head><meta charset="utf-8"><title>Korth floor</title></head><body style="margin:0;background:#fcfcfc"><div id="t"></div></body></html>')
  document.close()
  ${PROBE}
  const done = arguments[arguments.length - 1]
  const element = document.getElementById('t')
  Object.assign(element.style, { width: box.width + 'px', height: box.height + 'px', padding: '12px 24px' })
  const bytes = Uint8Array.from(atob(wasm), (c) => c.charCodeAt(0))
  const moduleUrl = URL.createObjectURL(new Blob([library], { type: 'text/javascript' }))
  const wasmUrl = URL.createObjectURL(new Blob([bytes], { type: 'application/wasm' }))
  import(moduleUrl).then(async ({ Ghostty, Terminal, FitAddon }) => {
   try {
    const ghostty = await Ghostty.load(wasmUrl)
    const term = new Terminal({
      cursorBlink: true, fontSize: 14, fontFamily: 'IBM Plex Mono, monospace', allowTransparency: true, scrollback: 10000,
      theme: { background: '#fcfcfc', foreground: '#211e1e', cursor: '#211e1e', selectionBackground: 'rgba(33, 30, 30, 0.2)' },
      ghostty,
    })
    const fit = new FitAddon()
    term.loadAddon(fit)
    term.open(element)
    fit.fit()
    const socket = new WebSocket(url)
    socket.addEventListener('message', (event) => term.write(event.data))
    term.onData((data) => socket.readyState === WebSocket.OPEN && socket.send(data))
    socket.addEventListener('open', () => done('open'))
    socket.addEventListener('error', () => done('error'))
   } catch (error) { done(String(error)) }
  }, (error) => done(String(error)))
`

async function floorTerminal(korth: SignedInKorth, size: { width: number; height: number }): Promise<FloorWindow> {
  const floor = await launchFloor()
  const driver = floor.driver
  try {
    // A page of the server's own origin, which its terminal sockets accept.
    await driver.get(`${korth.server.url}/floor`)
    const pty = (await (
      await fetch(`${korth.server.url}/pty`, {
        method: 'POST',
        headers: { 'content-type': 'application/json', 'x-quenra-directory': korth.server.directory },
        body: JSON.stringify({ title: 'Floor' }),
      })
    ).json()) as { id: string }
    const socketUrl = `${korth.server.url.replace(/^http/, 'ws')}/pty/${pty.id}/connect?directory=${encodeURIComponent(korth.server.directory)}`
    // The library's module build (the package's main entry is its UMD build).
    const library = readFileSync(path.join(repo, 'web/node_modules/ghostty-web/dist/ghostty-web.js'), 'utf8')
    const wasm = readFileSync(webRequire.resolve('ghostty-web/ghostty-vt.wasm')).toString('base64')
    const opened = await driver.executeAsyncScript<string>(FLOOR_PAGE, library, wasm, socketUrl, size)
    if (opened !== 'open') throw new Error(`the floor's terminal did not connect: ${opened}`)
    return floor
  } catch (error) {
    await floor.close()
    throw error
  }
}

// ---- report

function describe(name: string, rounds: Round[]) {
  const rates = rounds.map((r) => r.megabytes / r.seconds)
  const gaps = rounds.map((r) => median(r.gaps))
  for (const [i, r] of rounds.entries()) {
    console.log(
      `  ${name} round ${i + 1}: ${r.megabytes.toFixed(1)} MB painted in ${r.seconds.toFixed(2)} s = ${rates[i].toFixed(1)} MB/s (the end painted ${r.paintedAfter.toFixed(0)} ms after it went into the engine); frame gap median ${gaps[i].toFixed(1)} ms, 95th percentile ${percentile(r.gaps, 0.95).toFixed(1)} ms, worst ${Math.max(...r.gaps).toFixed(0)} ms (${r.gaps.length} frames); ${r.messages} messages of ${((r.megabytes * 1e6) / r.messages / 1000).toFixed(1)} kB on average; main thread: engine write ${r.engine.toFixed(2)} s, socket handlers ${r.handlers.toFixed(2)} s, frame callbacks ${r.callbacks.toFixed(2)} s`,
    )
  }
  return { rate: median(rates), gap: median(gaps) }
}

export async function run(megabytes: number, rounds: number) {
  const project = mkdtempSync(path.join(os.tmpdir(), 'korth-terminal-bench-'))
  const startLoad = loadavg()
  let korth: SignedInKorth | undefined
  let floor: FloorWindow | undefined
  try {
    const terminal = await korthTerminal(project)
    korth = terminal.korth
    floor = await floorTerminal(korth, terminal.size)
    await sleep(2000)
    const results: { korth: Round[]; floor: Round[] } = { korth: [], floor: [] }
    for (let i = 0; i < rounds; i++) {
      // Who goes first alternates too.
      const order = i % 2 === 0 ? (['floor', 'korth'] as const) : (['korth', 'floor'] as const)
      for (const which of order) {
        results[which].push(await flood(which === 'korth' ? korth.app.driver : floor.driver, megabytes))
        await sleep(1000)
      }
    }
    console.log(`terminal throughput, ${megabytes} MB of base64 text per round, ${rounds} rounds each, interleaved`)
    console.log(
      `  canvas ${terminal.size.width.toFixed(0)} × ${terminal.size.height.toFixed(0)} px in both; ${os.cpus().length} cores, load average ${startLoad} at the start, ${loadavg()} at the end`,
    )
    const f = describe('floor', results.floor)
    const k = describe('Korth', results.korth)
    console.log(
      `medians: floor ${f.rate.toFixed(1)} MB/s, frame gap ${f.gap.toFixed(1)} ms; Korth ${k.rate.toFixed(1)} MB/s, frame gap ${k.gap.toFixed(1)} ms`,
    )
    console.log(`Korth / floor: throughput ${(k.rate / f.rate).toFixed(2)}×, frame gap median ${(k.gap / f.gap).toFixed(2)}×`)
  } finally {
    await floor?.close()
    await korth?.close()
    rmSync(project, { recursive: true, force: true })
  }
}
