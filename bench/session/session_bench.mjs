// The session view's renderers in the real window against a floor, on one private Xvfb display:
// - Korth: the session services' development page, each program with the renderer it picks for a
//   user (the DMA-BUF renderer off), views mounted the way the timeline mounts them;
// - the floor: the bare GTK + WebKitGTK window (korth-bench-floor) given the same content as plain HTML.
// Cases, in interleaved rounds:
// - a 100 KB assistant message (20 code blocks in 5 languages, 30 formulas) shown by a Markdown view:
//   time from mounting the view to the frame after its last block is in, and the longest frame gap
//   meanwhile (the page's longest task, to within a frame), and to its code coloured (a long text's
//   code may be shown plain first, and the first texts after start as written while the worker
//   loads: coloured counts the rendered text); a new text each round, so nothing is reused, and the
//   same text once more, as a session that is opened again shows it;
// - a 5,000-line diff, split and then unified, each mounted alone and removed before the next: time to
//   the first painted lines and to the highlighting shown, and the longest frame gap meanwhile.
// The floor's figures come from the same run; medians of the rounds, and the ratio to the floor.
// Run by hand after a build:  node bench/session/session_bench.mjs [rounds, default 5]
// KORTH_BENCH_CASES=diff (or markdown) runs only those cases.
// It reports figures and never fails on a slow result.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { median, sleep, startXvfb } from '../window_helpers.mjs'
import { benchWindow, FRAMES, floorHtml, openGallery, repo } from './gallery_window.mjs'

const binary = process.env.KORTH_BINARY ?? path.join(repo, 'build/bin/korth')
const floorBinary = process.env.KORTH_FLOOR_BINARY ?? path.join(repo, 'build/bin/korth-bench-floor')
const rounds = Number(process.argv[2] ?? 5)

const fence = '```'
const samples = {
  ts: (i) => `export function area${i}(radius: number): number {\n  // the area of circle ${i}\n  return Math.PI * radius ** 2\n}\n`,
  python: (i) => `def area_${i}(radius: float) -> float:\n    """The area of circle ${i}."""\n    return 3.14159 * radius ** 2\n`,
  rust: (i) => `fn area_${i}(radius: f64) -> f64 {\n    // the area of circle ${i}\n    std::f64::consts::PI * radius * radius\n}\n`,
  go: (i) => `func Area${i}(radius float64) float64 {\n\t// the area of circle ${i}\n\treturn math.Pi * radius * radius\n}\n`,
  sql: (i) => `SELECT id, price, area FROM listings -- batch ${i}\nWHERE area > ${i * 10} AND district = 'Thủ Đức'\nORDER BY price DESC;\n`,
}
const formulas = ['x^2 + y^2 = r^2', '\\frac{a+b}{c}', '\\sqrt{\\pi}', '\\sum_{i=1}^{n} i', '\\int_0^1 x\\,dx', 'e^{i\\pi} + 1 = 0']

/**
 * About 100 KB of Markdown: prose, 20 code blocks in 5 languages, 30 formulas (half of them
 * displayed), ending in a sentence that names the round, so each round's text is new.
 */
function assistantMessage(round) {
  const languages = Object.keys(samples)
  const parts = []
  for (let i = 0; i < 30; i++) {
    const formula = formulas[i % formulas.length]
    parts.push(i % 2 ? `Inline, $${formula}$, within a sentence.` : `$$\n${formula}\n$$`)
    if (i < 20) {
      const language = languages[i % languages.length]
      parts.push(`${fence}${language}\n${samples[language](i + round * 100).repeat(3)}${fence}`)
    }
  }
  const prose =
    'The listing in **Quận 1** was compared with three others nearby; the _price per square metre_ is ' +
    'within the range of the district, and [the report](https://example.org/report) has the details. '
  let text = `# Round ${round}\n\n` + parts.join('\n\n')
  let paragraph = 0
  while (text.length < 100_000) text += `\n\n${paragraph++ % 7 === 0 ? '## Section ' + paragraph + '\n\n' : ''}${prose.repeat(4)}`
  return `${text}\n\nEnd of message ${round}.`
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

/**
 * The diff's floor: its lines as plain HTML, a number and the code in coloured word spans per line, in
 * two columns for split and one for unified, about as many nodes as the viewer draws.
 */
function floorDiffHtml(before, after, style) {
  const colours = ['#d73a49', '#6f42c1', '#005cc5', '#22863a', '#24292e']
  const line = (number, text) =>
    `<div style="display:flex;font:12px monospace;line-height:24px"><span style="width:4ch">${number}</span><span>` +
    text
      .split(/(\W+)/)
      .filter(Boolean)
      .map((token, i) => `<span style="color:${colours[i % colours.length]}">${token.replace(/&/g, '&amp;').replace(/</g, '&lt;')}</span>`)
      .join('') +
    '</span></div>'
  const column = (text) =>
    text
      .split('\n')
      .map((t, i) => line(i + 1, t))
      .join('')
  if (style === 'split')
    return `<div style="display:grid;grid-template-columns:1fr 1fr"><div>${column(before)}</div><div>${column(after)}</div></div>`
  const a = before.split('\n')
  const b = after.split('\n')
  return a.map((t, i) => (t === b[i] ? line(i + 1, t) : line(i + 1, t) + line(i + 1, b[i] ?? ''))).join('')
}

const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(0)} ms` : 'n/a')

/**
 * With KORTH_BENCH_VERBOSE, where a Markdown view's time goes, from the page: when the worker answered
 * (its first blocks, the whole text with the code plain, the final answer: blocks and characters of
 * HTML), when the view changed its element (nodes put in, of them shown as written, nodes taken out),
 * and the main thread's stalls (a chain of zero-delay timers that came more than 30 ms late).
 */
const MARKDOWN_PROFILE = `
  const profile = { replies: [], changes: [], stalls: [] }
  const at = () => Math.round(performance.now() - start)
  if (!window.__benchWorkerHook) {
    window.__benchWorkerHook = true
    const post = Worker.prototype.postMessage
    const heard = new WeakSet()
    Worker.prototype.postMessage = function (...args) {
      if (!heard.has(this)) {
        heard.add(this)
        this.addEventListener('message', ({ data }) => window.__benchReply?.(data))
      }
      return post.apply(this, args)
    }
  }
  window.__benchReply = (data) => {
    if (!data || !Array.isArray(data.blocks)) return
    const plainCode = data.blocks.some((b) => b.key.endsWith('\u0000plain'))
    const kind = data.partial ? (plainCode ? 'code plain' : 'first blocks') : 'final'
    profile.replies.push([at(), kind, data.blocks.length, data.blocks.reduce((n, b) => n + b.html.length, 0)])
  }
  const observer = new MutationObserver((records) => {
    let added = 0, plain = 0, removed = 0
    for (const r of records) {
      added += r.addedNodes.length
      removed += r.removedNodes.length
      for (const n of r.addedNodes) if (n.classList?.contains('markdown-plain')) plain++
    }
    profile.changes.push([at(), added, plain, removed])
  })
  let lastTick = performance.now()
  const tick = () => {
    const now = performance.now()
    if (now - lastTick > 30) profile.stalls.push([Math.round(now - start - (now - lastTick)), Math.round(now - lastTick)])
    lastTick = now
    if (!profile.done) setTimeout(tick, 0)
  }
  setTimeout(tick, 0)
  const observe = () => {
    const element = root()
    // The view may have put its first nodes in while it was mounted, before this could look.
    if (element) {
      profile.changes.push([at(), element.childNodes.length, element.querySelectorAll(':scope > .markdown-plain').length, 0])
      observer.observe(element, { childList: true })
    }
    else requestAnimationFrame(observe)
  }
  const finish = (r) => {
    profile.done = true
    observer.disconnect()
    window.__benchReply = undefined
    return { ...r, profile }
  }`

/** Korth: mounts a Markdown view of the text and waits for its last block. */
function appMarkdown(driver, name, text) {
  const profiled = !!process.env.KORTH_BENCH_VERBOSE
  return driver.executeAsyncScript(
    `${FRAMES}
     const [name, text, last, done] = arguments
     const start = performance.now()
     // A build from before the page had mountMarkdown parses and sanitizes the same way its view did.
     const root = () => document.querySelector('[data-bench="' + name + '"] [data-component="markdown"], [data-component="markdown"][data-case="' + name + '"]')
     // Code may be shown plain first and coloured after: the HTML handed to the floor is the final one.
     // A text shown as written while the parser loads has no code blocks yet: it is not the rendered one.
     // Its end is in too: the rendered blocks take the place of the text as written from the top.
     const ended = () => root()?.lastElementChild?.textContent.includes(last)
     const coloured = () =>
       ended() && !root().querySelector('.markdown-plain') && [...root().querySelectorAll('pre')].every((pre) => pre.querySelector('span[style*="--syntax-"]'))
     ${profiled ? MARKDOWN_PROFILE : 'const finish = (r) => r, observe = () => {}'}
     sample(start, ended, coloured, (r) => done(finish({ ...r, html: root().innerHTML })))
     const gallery = window.__sessionGallery
     if (gallery.mountMarkdown) gallery.mountMarkdown(name, text)
     else gallery.render(name, text)
     observe()`,
    name,
    text,
    text.slice(text.lastIndexOf('End of message')),
  )
}

/** Removes a mounted view (in an older build, its element). */
function unmount(driver, name) {
  return driver.executeScript(
    `const [name] = arguments
     const gallery = window.__sessionGallery
     if (gallery.unmount) gallery.unmount(name)
     else document.querySelectorAll('[data-bench="' + name + '"], [data-case="' + name + '"]').forEach((e) => e.remove())`,
    name,
  )
}

/** Korth: mounts a diff and waits for its first lines and for their highlighting. */
function appDiff(driver, name, before, after, style) {
  return driver.executeAsyncScript(
    `${FRAMES}
     const [name, before, after, style, done] = arguments
     const lines = () => document.querySelector('[data-bench="' + name + '"] diffs-container')?.shadowRoot
     const start = performance.now()
     // The pool's workers idle again: the whole diff's highlighting is in (asked once a frame).
     let idle = false
     const poll = () => window.__sessionGallery.pools().then((stats) => { const pool = stats[style]; idle = !!pool && pool.busyWorkers === 0 && pool.queuedTasks === 0 })
     sample(start, () => !!lines()?.querySelector('[data-line]'), () => !!lines()?.querySelector('[data-line] span[style*="var(--syntax-"]'),
       (r) => done({ ...r, lines: lines()?.querySelectorAll('[data-line]').length ?? 0 }), () => (poll(), idle))
     // In sight, as a user looks at it: a large diff draws only the lines near the view.
     window.__sessionGallery.mountDiff(name, before, after, style).then(() => {
       // A large diff takes its height once its files are compared (in a worker, in later builds).
       const host = document.querySelector('[data-bench="' + name + '"]')
       const toView = () => (host.offsetHeight > 0 ? host.scrollIntoView({ block: 'start' }) : requestAnimationFrame(toView))
       toView()
     })`,
    name,
    before,
    after,
    style,
  )
}

function printMarkdownProfile(label, result) {
  const { replies, changes, stalls } = result.profile
  console.log(
    `${label}: painted ${ms(result.painted)}, code coloured ${ms(result.highlighted)}, gaps over 50 ms [end, length]: ${JSON.stringify(result.gaps)}`,
  )
  const answer = replies.find(([, kind]) => kind === 'final')
  // The page's own share: sanitizing, inserting in slices and laying out the rendered blocks.
  if (answer) console.log(`  from the worker's answer to the rendered text painted: ${ms(result.highlighted - answer[0])}`)
  console.log(`  worker answers [at, kind, blocks, HTML chars]: ${JSON.stringify(replies)}`)
  console.log(`  view changes [at, nodes in, as written, nodes out]: ${JSON.stringify(changes)}`)
  console.log(`  main thread stalls over 30 ms [start, length]: ${JSON.stringify(stalls)}`)
}

function report(label, values, floor) {
  const m = median(values)
  const f = floor && median(floor)
  const ratio = f ? `  ${(m / f).toFixed(2)}× the floor (${ms(f)})` : ''
  console.log(`  ${label.padEnd(44)} ${ms(m).padStart(8)}${ratio}`)
}

async function main() {
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-session-bench-'))
  const { proc: xvfb, display } = await startXvfb()
  const procs = [xvfb]
  let app, floor
  try {
    app = await benchWindow(display, path.join(scratch, 'app'), binary, 'Korth')
    procs.push(app.proc)
    floor = await benchWindow(display, path.join(scratch, 'floor'), floorBinary, 'Korth floor')
    procs.push(floor.proc)
    const driver = app.driver
    await openGallery(driver)
    await sleep(2000) // let the page's own views settle

    const cases = process.env.KORTH_BENCH_CASES ?? 'markdown,diff'
    const results = { first: undefined, fresh: [], again: [], floor: [] }
    const pick = (list, key) => list.map((r) => r[key])
    if (cases.includes('markdown')) {
      // The first view loads the parser, the maths renderer and the grammars.
      results.first = await appMarkdown(driver, 'md-first', assistantMessage(0))
      await unmount(driver, 'md-first')
      for (let round = 1; round <= rounds; round++) {
        const text = assistantMessage(round)
        const fresh = await appMarkdown(driver, `md-${round}`, text)
        await unmount(driver, `md-${round}`)
        results.fresh.push(fresh)
        const again = await appMarkdown(driver, `md-${round}-again`, text)
        await unmount(driver, `md-${round}-again`)
        results.again.push(again)
        const floorRound = await floorHtml(floor.driver, fresh.html)
        results.floor.push(floorRound)
        if (process.env.KORTH_BENCH_VERBOSE) {
          printMarkdownProfile(`md-${round} (new text)`, fresh)
          printMarkdownProfile(`md-${round} (again)`, again)
          console.log(`md-${round} floor: painted ${ms(floorRound.painted)}, gaps over 50 ms [end, length]: ${JSON.stringify(floorRound.gaps)}`)
        }
      }
      const load = readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')
      console.log(`machine load average at the end of the Markdown rounds: ${load} (${os.cpus().length} cores)`)
      console.log(
        `Markdown view, ${(assistantMessage(1).length / 1024).toFixed(0)} KiB with 20 code blocks in 5 languages and 30 formulas:`,
      )
      console.log(
        `  first view (the parser and grammars load): painted ${ms(results.first.painted)}, longest frame gap ${ms(results.first.longest)}`,
      )
      console.log(`  a new text, ${rounds} rounds (medians):`)
      report('mount → painted', pick(results.fresh, 'painted'), pick(results.floor, 'painted'))
      report('mount → code coloured', pick(results.fresh, 'highlighted'))
      report('longest frame gap (longest task)', pick(results.fresh, 'longest'), pick(results.floor, 'longest'))
      console.log(`  the same text again, as a session opened again shows it:`)
      report('mount → painted', pick(results.again, 'painted'), pick(results.floor, 'painted'))
      report('longest frame gap (longest task)', pick(results.again, 'longest'), pick(results.floor, 'longest'))
    }
    if (!cases.includes('diff')) return

    const { before, after } = bigDiff()
    // The first diff of each style starts its pool's workers and loads the grammar: measured apart.
    const firstDiffs = {}
    for (const style of ['split', 'unified']) {
      firstDiffs[style] = await appDiff(driver, `diff-${style}-first`, `${before}// first\n`, `${after}// first\n`, style)
      await unmount(driver, `diff-${style}-first`)
    }
    const diffs = { split: [], unified: [], floor: { split: [], unified: [] } }
    for (let round = 1; round <= Math.max(1, Math.ceil(rounds / 2)); round++) {
      for (const style of ['split', 'unified']) {
        // A new file each round, so that no cached highlighting is reused.
        const name = `diff-${style}-${round}`
        const tag = `\n// round ${round} ${style}\n`
        const result = await appDiff(driver, name, before + tag, after + tag, style)
        await unmount(driver, name)
        diffs[style].push(result)
        if (process.env.KORTH_BENCH_VERBOSE)
          console.log(
            `${name}: painted ${ms(result.painted)}, highlighted ${ms(result.highlighted)}, whole ${ms(result.settled)}, gaps over 50 ms [end, length]: ${JSON.stringify(result.gaps)}`,
          )
        diffs.floor[style].push(await floorHtml(floor.driver, floorDiffHtml(before + tag, after + tag, style)))
      }
    }
    const pool = await driver.executeAsyncScript('const done = arguments[0]; window.__sessionGallery.pools().then(done)')
    console.log(`machine load average at the end: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`)
    for (const style of ['split', 'unified']) {
      const list = diffs[style]
      console.log(
        `Diff of 5,000 lines (500 changed), ${style}, ${list.length} rounds (medians; ${median(pick(list, 'lines'))} lines in the page at the end):`,
      )
      const first = firstDiffs[style]
      console.log(
        `  first diff (the workers start): painted ${ms(first.painted)}, highlighted ${ms(first.highlighted)}, longest frame gap ${ms(first.longest)}`,
      )
      report('mount → first lines painted', pick(list, 'painted'), pick(diffs.floor[style], 'painted'))
      report('mount → highlighting shown', pick(list, 'highlighted'))
      report('mount → the whole diff highlighted', pick(list, 'settled'))
      report('longest frame gap (longest task)', pick(list, 'longest'), pick(diffs.floor[style], 'longest'))
    }
    if (process.env.KORTH_BENCH_VERBOSE) console.log('pools:', JSON.stringify(pool))
  } finally {
    for (const session of [app, floor]) await Promise.race([session?.driver.quit().catch(() => {}), sleep(5000)])
    for (const proc of procs) {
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
