// Start-up figures of the real app under a private Xvfb display: time from launch to the window
// being mapped and to the page's first contentful paint, and the host's resident memory once idle.
// Run by hand after a build:  node bench/startup/startup_bench.mjs [runs]
// It reports figures and never fails on a slow result.
import { execFileSync, spawn } from 'node:child_process'
import { createRequire } from 'node:module'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { freePort, median, sleep, startXvfb, waitListening } from '../window_helpers.mjs'

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')
const require = createRequire(path.join(repo, 'web/package.json'))
const { Capabilities, WebDriver } = require('selenium-webdriver')
const http = require('selenium-webdriver/http')

const binary = process.env.KORTH_BINARY ?? path.join(repo, 'build/bin/korth')
const runs = Number(process.argv[2] ?? 5)

function rssKiB(pid) {
  const m = readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)
  return m ? Number(m[1]) : NaN
}

async function oneRun(display) {
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-bench-'))
  const port = await freePort()
  const driverProc = spawn('WebKitWebDriver', [`--port=${port}`, '--replace-on-new-session'], {
    stdio: 'ignore',
    detached: true,
    env: { ...process.env, DISPLAY: display, XDG_DATA_HOME: scratch, XDG_CONFIG_HOME: scratch, WEBKIT_DISABLE_DMABUF_RENDERER: '0' },
  })
  try {
    await waitListening(port)
    const caps = new Capabilities()
    caps.set('browserName', 'Korth')
    caps.set('webkitgtk:browserOptions', { binary, args: ['--automation'] })
    const launched = Date.now()
    const session = WebDriver.createSession(new http.Executor(new http.HttpClient(`http://127.0.0.1:${port}`)), caps)
    // Poll for the mapped window while the session comes up.
    let mapped = NaN
    while (Number.isNaN(mapped) && Date.now() - launched < 30_000) {
      try {
        execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Korth$'], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' })
        mapped = Date.now() - launched
      } catch {
        await sleep(5)
      }
    }
    const driver = await session
    const paintEpoch = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1]
      const look = () => {
        const e = performance.getEntriesByName('first-contentful-paint')[0] ?? performance.getEntriesByName('first-paint')[0]
        if (e) done(performance.timeOrigin + e.startTime); else requestAnimationFrame(look)
      }
      look()`)
    const pid = Number(execFileSync('pgrep', ['-n', '-f', `^${binary}`]).toString().trim())
    await sleep(3000)
    const rss = rssKiB(pid)
    await driver.quit().catch(() => {})
    return { mapped, paint: paintEpoch - launched, rss }
  } finally {
    try { process.kill(-driverProc.pid, 'SIGKILL') } catch {}
    rmSync(scratch, { recursive: true, force: true })
  }
}

const x = await startXvfb()
try {
  const results = []
  for (let i = 0; i < runs; i++) results.push(await oneRun(x.display))
  const col = (k) => results.map((r) => r[k])
  console.log(`runs: ${runs} (launch counted from the WebDriver session request, which starts the app)`)
  console.log(`window mapped:          median ${median(col('mapped'))} ms, worst ${Math.max(...col('mapped'))} ms`)
  console.log(`first contentful paint: median ${Math.round(median(col('paint')))} ms, worst ${Math.round(Math.max(...col('paint')))} ms`)
  console.log(`host resident memory once idle (3 s after first paint): median ${Math.round(median(col('rss')) / 1024)} MiB`)
} finally {
  try { process.kill(-x.proc.pid, 'SIGKILL') } catch {}
}
