// The session view's renderers in the real window (WebKitGTK under a private Xvfb display), on the
// session services' development page:
// - a 100 KB assistant message with 20 code blocks in 5 languages and 30 formulas: time from the text
//   to its final, sanitized HTML in the page (the first render loads the grammars; later ones do not);
// - a 5,000-line diff in split and in unified mode through the highlighting workers: time to the first
//   painted lines, time until the workers' highlighting is shown, and how long the page's main thread
//   was blocked meanwhile (the sum of frame gaps beyond 50 ms, and the longest gap).
// Run by hand after a build:  node bench/session/session_bench.mjs [markdown runs, default 5]
// It reports figures and never fails on a slow result.
import { spawn } from 'node:child_process'
import { createRequire } from 'node:module'
import { mkdtempSync, rmSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { freePort, median, sleep, startXvfb, waitListening } from '../window_helpers.mjs'

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')
const require = createRequire(path.join(repo, 'web/package.json'))
const { Capabilities, WebDriver } = require('selenium-webdriver')
const http = require('selenium-webdriver/http')

const binary = process.env.KORTH_BINARY ?? path.join(repo, 'build/bin/korth')
const markdownRuns = Number(process.argv[2] ?? 5)

const fence = '```'
const samples = {
  ts: (i) => `export function area${i}(radius: number): number {\n  // the area of circle ${i}\n  return Math.PI * radius ** 2\n}\n`,
  python: (i) => `def area_${i}(radius: float) -> float:\n    """The area of circle ${i}."""\n    return 3.14159 * radius ** 2\n`,
  rust: (i) => `fn area_${i}(radius: f64) -> f64 {\n    // the area of circle ${i}\n    std::f64::consts::PI * radius * radius\n}\n`,
  go: (i) => `func Area${i}(radius float64) float64 {\n\t// the area of circle ${i}\n\treturn math.Pi * radius * radius\n}\n`,
  sql: (i) => `SELECT id, price, area FROM listings -- batch ${i}\nWHERE area > ${i * 10} AND district = 'Thủ Đức'\nORDER BY price DESC;\n`,
}
const formulas = ['x^2 + y^2 = r^2', '\\frac{a+b}{c}', '\\sqrt{\\pi}', '\\sum_{i=1}^{n} i', '\\int_0^1 x\\,dx', 'e^{i\\pi} + 1 = 0']

/** About 100 KB of Markdown: prose, 20 code blocks in 5 languages, 30 formulas (half of them displayed). */
function assistantMessage() {
  const languages = Object.keys(samples)
  const parts = []
  for (let i = 0; i < 30; i++) {
    const formula = formulas[i % formulas.length]
    parts.push(i % 2 ? `Inline, $${formula}$, within a sentence.` : `$$\n${formula}\n$$`)
    if (i < 20) {
      const language = languages[i % languages.length]
      parts.push(`${fence}${language}\n${samples[language](i).repeat(3)}${fence}`)
    }
  }
  const prose =
    'The listing in **Quận 1** was compared with three others nearby; the _price per square metre_ is ' +
    'within the range of the district, and [the report](https://example.org/report) has the details. '
  let text = parts.join('\n\n')
  let paragraph = 0
  while (text.length < 100_000) text += `\n\n${paragraph++ % 7 === 0 ? '## Section ' + paragraph + '\n\n' : ''}${prose.repeat(4)}`
  return text
}

/** Two versions of a 5,000-line file; every tenth line differs. */
function bigDiff() {
  const before = []
  const after = []
  for (let i = 0; i < 5000; i++) {
    const line = `  const value${i} = compute(${i}, 'item-${i}') // line ${i}`
    before.push(line)
    after.push(i % 10 === 3 ? `  const value${i} = computeAgain(${i * 2}, 'item-${i}') // changed ${i}` : line)
  }
  return { before: `export function all() {\n${before.join('\n')}\n}\n`, after: `export function all() {\n${after.join('\n')}\n}\n` }
}

const ms = (v) => `${v.toFixed(1)} ms`

async function main() {
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-session-bench-'))
  const { proc: xvfb, display } = await startXvfb()
  const driverPort = await freePort()
  const driverProc = spawn('WebKitWebDriver', [`--port=${driverPort}`, '--replace-on-new-session'], {
    stdio: 'ignore',
    detached: true,
    env: {
      ...process.env,
      DISPLAY: display,
      XDG_DATA_HOME: scratch,
      XDG_CONFIG_HOME: scratch,
      XDG_CACHE_HOME: scratch,
      ZELVO_PORT: String(await freePort()),
      WEBKIT_DISABLE_DMABUF_RENDERER: '0',
    },
  })
  let driver
  try {
    await waitListening(driverPort)
    const caps = new Capabilities()
    caps.set('browserName', 'Korth')
    caps.set('webkitgtk:browserOptions', { binary, args: ['--automation'] })
    driver = WebDriver.createSession(new http.Executor(new http.HttpClient(`http://127.0.0.1:${driverPort}`)), caps)
    await driver.manage().setTimeouts({ script: 120_000 })
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), 20_000)
    await driver.executeScript(`location.hash = '#/session-gallery'; location.reload()`)
    await driver.wait(() => driver.executeScript('return !!window.__sessionGallery'), 30_000)
    await sleep(2000) // let the page's own views settle

    const message = assistantMessage()
    const times = []
    for (let run = 0; run <= markdownRuns; run++) {
      times.push(
        await driver.executeAsyncScript(
          `const done = arguments[arguments.length - 1]
           const start = performance.now()
           window.__sessionGallery.render('bench-' + arguments[1], arguments[0]).then(() => done(performance.now() - start))`,
          message,
          run,
        ),
      )
    }
    console.log(`Markdown, ${(message.length / 1024).toFixed(0)} KiB with 20 code blocks in 5 languages and 30 formulas, to final HTML:`)
    console.log(`  first render (grammars load): ${ms(times[0])}`)
    console.log(`  later renders: median ${ms(median(times.slice(1)))}, worst ${ms(Math.max(...times.slice(1)))} over ${markdownRuns}`)

    const { before, after } = bigDiff()
    for (const style of ['split', 'unified']) {
      const result = await driver.executeAsyncScript(
        `const [before, after, style, done] = arguments
         const name = 'diff-' + style
         const start = performance.now()
         let last = start, blocked = 0, longest = 0, painted, highlighted
         const lines = () => document.querySelector('[data-bench="' + name + '"] diffs-container')?.shadowRoot
         function frame(now) {
           const gap = now - last
           last = now
           if (gap > 50) blocked += gap - 50
           longest = Math.max(longest, gap)
           const root = lines()
           if (painted === undefined && root?.querySelector('[data-line]')) painted = now - start
           if (painted !== undefined && root?.querySelector('[data-line] span[style*="var(--syntax-"]')) highlighted = now - start
           if (highlighted !== undefined || now - start > 60000) done({ painted, highlighted, blocked, longest })
           else requestAnimationFrame(frame)
         }
         requestAnimationFrame(frame)
         window.__sessionGallery.mountDiff(name, before, after, style)`,
        before,
        after,
        style,
      )
      console.log(`Diff of 5,000 lines (500 changed), ${style}:`)
      console.log(`  first painted lines: ${ms(result.painted ?? NaN)}; highlighting shown: ${ms(result.highlighted ?? NaN)}`)
      console.log(`  main thread blocked (frame gaps beyond 50 ms): ${ms(result.blocked)}, longest frame gap ${ms(result.longest)}`)
    }
  } finally {
    await Promise.race([driver?.quit().catch(() => {}), sleep(5000)])
    for (const proc of [driverProc, xvfb]) {
      try {
        process.kill(-proc.pid, 'SIGKILL')
      } catch {
        // already gone
      }
    }
    rmSync(scratch, { recursive: true, force: true })
  }
}

await main()
