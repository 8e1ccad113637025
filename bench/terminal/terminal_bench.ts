// Terminal throughput in the real window (WebKitGTK under a private Xvfb display): a shell in the
// zelvo-cli stand-in prints about N MB of base64 text, which passes through the server's terminal
// socket into the terminal pane. It reports the time from the first to the last byte received by
// the page, the bytes per second, the time until the pane had painted the end, and how the page's
// frames went meanwhile (median and worst gap between animation frames, and how many gaps were
// longer than 50 ms). It reports figures and never fails on a slow result.
import { mkdtempSync, rmSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { sendX } from '../../web/e2e/harness'
import { openSession } from '../../web/e2e/session_driving'
import { createSession, launchSignedIn } from '../../web/e2e/signed_in'

const percentile = (values: number[], p: number) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))] ?? NaN
const ms = (value: number) => `${value.toFixed(1)} ms`

// Counts what every terminal socket delivers and watches the frames, from inside the page. The
// marker is computed by the shell, so the echo of the typed command never matches it.
const INSTRUMENT = `
  const probe = (window.__terminalBench = { bytes: 0, first: 0, last: 0, done: 0, frames: [], tail: '' })
  const Native = window.WebSocket
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args)
      this.addEventListener('message', (event) => {
        if (typeof event.data !== 'string') return
        const now = performance.now()
        if (!probe.first && probe.armed) probe.first = now
        if (probe.armed) probe.bytes += event.data.length
        probe.last = now
        // The marker may arrive split over two messages.
        const seen = probe.tail + event.data
        probe.tail = seen.slice(-16)
        if (probe.armed && !probe.done && seen.includes('BENCH-2')) {
          probe.done = now
          requestAnimationFrame(() => (probe.painted = performance.now()))
        }
      })
    }
  }
  const tick = (time) => {
    if (probe.armed && !probe.painted) probe.frames.push(time)
    requestAnimationFrame(tick)
  }
  requestAnimationFrame(tick)
`

export async function run(megabytes: number) {
  const project = mkdtempSync(path.join(os.tmpdir(), 'korth-terminal-bench-'))
  const korth = await launchSignedIn({ cwd: project })
  const { driver } = korth.app
  try {
    const { id } = await createSession(korth.server, 'Terminal benchmark')
    await openSession(driver, id)
    await driver.executeScript(INSTRUMENT)
    sendX(korth.app, 'key', 'ctrl+grave')
    await driver.wait(() => driver.executeScript<boolean>(`return !!document.querySelector('[data-component="terminal"] canvas')`), 30_000)
    await driver.sleep(2000)
    // base64 writes 4 characters for every 3 bytes, plus a line break every 76.
    const input = Math.round((megabytes * 1_000_000 * 3 * 76) / (4 * 77))
    // The echo of the typed command is not part of the output: counting starts with Enter.
    sendX(korth.app, 'type', '--delay', '20', `head -c ${input} /dev/urandom | base64; echo BENCH-$((1+1))`)
    await driver.sleep(500)
    await driver.executeScript('window.__terminalBench.armed = true')
    sendX(korth.app, 'key', 'Return')
    const start = Date.now()
    await driver.wait(
      () => driver.executeScript<boolean>('return !!window.__terminalBench.painted'),
      30 * 60_000,
      'the output never reached its end',
    )
    const wall = Date.now() - start
    const probe = await driver.executeScript<{ bytes: number; first: number; done: number; painted: number; frames: number[] }>(
      'const p = window.__terminalBench; return { bytes: p.bytes, first: p.first, done: p.done, painted: p.painted, frames: p.frames }',
    )
    const gaps = probe.frames.slice(1).map((time, i) => time - probe.frames[i])
    const seconds = (probe.done - probe.first) / 1000
    console.log(`terminal output: ${(probe.bytes / 1e6).toFixed(1)} MB of text (asked for ${megabytes} MB)`)
    console.log(`first to last byte in the page: ${seconds.toFixed(2)} s (${(probe.bytes / 1e6 / seconds).toFixed(1)} MB/s)`)
    console.log(`last byte to painted: ${ms(probe.painted - probe.done)}; Enter to painted end: ${(wall / 1000).toFixed(2)} s`)
    console.log(
      `frames meanwhile: ${gaps.length}; gap median ${ms(percentile(gaps, 0.5))}, 95th percentile ${ms(percentile(gaps, 0.95))}, worst ${ms(Math.max(...gaps))}; gaps over 50 ms: ${gaps.filter((gap) => gap > 50).length}`,
    )
  } finally {
    await korth.close()
    rmSync(project, { recursive: true, force: true })
  }
}
