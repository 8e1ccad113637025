// Markdown that costs the page far more than its size (a 300 × 300 table, 50,000 backtick runs, lists
// and quotes nested 3,000 deep, 1,000 formulas), each mounted in a Markdown view on the session
// services' development page of the real window, against its floor: the bare WebKitGTK window
// (korth-bench-floor) on the same display given the same content as plain HTML (what the Markdown
// library alone makes of it, or the text itself where that library gives up), in interleaved rounds.
// For each: the longest main-thread task while the message is drawn (the longest gap between frames,
// to within a frame) and the time from mounting to its end painted; medians, and the ratio to the floor.
// Run by hand after a build:  node bench/session/run_markdown_costly_bench.mjs [rounds, default 3]
// It reports figures and never fails on a slow result.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import os from 'node:os'
import path from 'node:path'
import type { WebDriver } from 'selenium-webdriver'
import { costlyCases } from '../../web/session/markdown_hostile_cases'
import { median, sleep, startXvfb } from '../window_helpers.mjs'
import { benchWindow, FRAMES, floorHtml, openGallery, repo } from './gallery_window.mjs'

const require = createRequire(path.join(repo, 'web/package.json'))
const { Marked } = require('marked') as { Marked: new () => { parse(text: string, options: { async: false }): string } }

interface Drawn {
  painted: number
  longest: number
}

const ms = (v: number) => (Number.isFinite(v) ? `${v.toFixed(0)} ms` : 'n/a')
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')

/** The floor's content: the Markdown library's own HTML, or the text as it is where the library gives up. */
function plainHtml(text: string): string {
  try {
    return new Marked().parse(text, { async: false })
  } catch {
    return `<pre>${text.replace(/&/g, '&amp;').replace(/</g, '&lt;')}</pre>`
  }
}

/** Korth: mounts a Markdown view of the text and samples frames until its last words are painted. */
function appMarkdown(driver: WebDriver, name: string, text: string, last: string): Promise<Drawn> {
  return driver.executeAsyncScript<Drawn>(
    `${FRAMES}
     const [name, text, last, done] = arguments
     const root = () => document.querySelector('[data-bench="' + name + '"] [data-component="markdown"]')
     const start = performance.now()
     sample(start, () => (root()?.textContent ?? '').includes(last), null, done)
     window.__sessionGallery.mountMarkdown(name, text)`,
    name,
    text,
    last,
  )
}

export async function run(rounds: number): Promise<void> {
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-markdown-costly-'))
  const { proc: xvfb, display } = await startXvfb()
  const procs = [xvfb]
  const binary = process.env.KORTH_BINARY ?? path.join(repo, 'build/bin/korth')
  const floorBinary = process.env.KORTH_FLOOR_BINARY ?? path.join(repo, 'build/bin/korth-bench-floor')
  let app: Awaited<ReturnType<typeof benchWindow>> | undefined
  let floor: Awaited<ReturnType<typeof benchWindow>> | undefined
  try {
    app = await benchWindow(display, path.join(scratch, 'app'), binary, 'Korth')
    procs.push(app.proc)
    floor = await benchWindow(display, path.join(scratch, 'floor'), floorBinary, 'Korth floor')
    procs.push(floor.proc)
    await openGallery(app.driver)
    await sleep(2000) // let the page's own views settle
    console.log(`machine load average at the start: ${load()} (${os.cpus().length} cores)`)
    const results = costlyCases.map(() => ({ app: [] as Drawn[], floor: [] as Drawn[] }))
    for (let round = 1; round <= rounds; round++) {
      for (const [i, c] of costlyCases.entries()) {
        // The round's last words, so that nothing of an earlier round's view counts.
        const last = `End of round ${round}.`
        const text = `${c.markdown}\n\n${last}`
        const name = `costly-${i}-${round}`
        results[i].app.push(await appMarkdown(app.driver, name, text, last))
        await app.driver.executeScript('window.__sessionGallery.unmount(arguments[0])', name)
        results[i].floor.push(await floorHtml(floor.driver, plainHtml(text)))
      }
    }
    console.log(`machine load average at the end: ${load()}`)
    console.log(`${rounds} rounds, medians (each round's figures in brackets):`)
    for (const [i, c] of costlyCases.entries()) {
      const { app: a, floor: f } = results[i]
      const longest = median(a.map((r) => r.longest))
      const floorLongest = median(f.map((r) => r.longest))
      console.log(`${c.name} (${(c.markdown.length / 1024).toFixed(0)} KiB):`)
      console.log(
        `  longest main-thread task   Korth ${ms(longest).padStart(8)}   floor ${ms(floorLongest).padStart(8)}   ${(longest / floorLongest).toFixed(2)}×` +
          `   [${a.map((r) => ms(r.longest)).join(', ')} | ${f.map((r) => ms(r.longest)).join(', ')}]`,
      )
      const painted = median(a.map((r) => r.painted))
      const floorPainted = median(f.map((r) => r.painted))
      console.log(
        `  mount → end painted        Korth ${ms(painted).padStart(8)}   floor ${ms(floorPainted).padStart(8)}   ${(painted / floorPainted).toFixed(2)}×` +
          `   [${a.map((r) => ms(r.painted)).join(', ')} | ${f.map((r) => ms(r.painted)).join(', ')}]`,
      )
    }
  } finally {
    for (const session of [app, floor]) await Promise.race([session?.driver.quit().catch(() => {}), sleep(5000)])
    for (const proc of procs) {
      try {
        if (proc.pid) process.kill(-proc.pid, 'SIGKILL')
      } catch {
        // already gone
      }
    }
    rmSync(scratch, { recursive: true, force: true })
  }
}
