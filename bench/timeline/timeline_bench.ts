// The conversation timeline in the real window (WebKitGTK under a private Xvfb display) with a
// session of 1,000 messages loaded from the zelvo-cli stand-in:
// - time from opening the session to the first painted turn and to every turn rendered;
// - frame times while the timeline is scrolled from top to bottom (median and 95th percentile);
// - frame times, and how often the view stayed at its bottom, while a reply streams at 200 parts/s;
// - resident memory of the web process with that session open, against an empty session.
// It reports figures and never fails on a slow result.
import { spawn, type ChildProcess } from 'node:child_process'
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { freePort, repoRoot } from '../../web/e2e/harness'
import { openSession } from '../../web/e2e/session_driving'
import { launchSignedIn } from '../../web/e2e/signed_in'

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms))
const percentile = (values: number[], p: number) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))] ?? NaN
const ms = (value: number) => `${value.toFixed(1)} ms`

async function call(base: string, directory: string, method: string, route: string, body?: unknown) {
  const response = await fetch(base + route, {
    method,
    headers: { 'content-type': 'application/json', ...(directory ? { 'x-quenra-directory': directory } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  if (!response.ok) throw new Error(`${method} ${route}: ${response.status} ${await response.text()}`)
  return response.json()
}

async function listening(base: string) {
  for (let i = 0; i < 500; i++) {
    try {
      await fetch(`${base}/global/health`)
      return
    } catch {
      await sleep(20)
    }
  }
  throw new Error('zelvo-cli did not start')
}

function startServer(port: number, stateHome: string, project: string, delay: number): ChildProcess {
  return spawn(path.join(repoRoot, 'build/bin/zelvo-cli'), ['serve', `--port=${port}`], {
    cwd: project,
    env: { ...process.env, XDG_STATE_HOME: stateHome, ZELVO_STREAM_DELAY_MS: String(delay), ZELVO_IGNORE_STDIN: '1' },
    stdio: ['ignore', 'ignore', process.env.KORTH_BENCH_VERBOSE ? 'inherit' : 'ignore'],
  })
}

let counter = 0
async function prompt(base: string, directory: string, sessionID: string, text: string): Promise<string> {
  counter += 1
  const stamp = (Date.now() * 0x1000 + counter).toString(16).slice(-12)
  const messageID = `msg_${stamp}BenchTimeline0`
  await call(base, directory, 'POST', `/session/${sessionID}/message`, {
    messageID,
    agent: 'build',
    model: { providerID: 'zelvo', modelID: 'scripted' },
    parts: [{ id: `prt_${stamp}BenchTimeline0`, type: 'text', text }],
  })
  return messageID
}

/** Until the session's last message is the finished reply to this prompt. */
async function waitReplied(base: string, directory: string, sessionID: string, messageID: string) {
  for (;;) {
    const [last] = (await call(base, directory, 'GET', `/session/${sessionID}/message?limit=1`)) as {
      info: { role: string; parentID?: string; time: { completed?: number } }
    }[]
    if (last?.info.role === 'assistant' && last.info.parentID === messageID && last.info.time.completed) return
    await sleep(5)
  }
}

/** Mixed turns: tool cards, a code block quoted back, reasoning, plain text. */
function promptText(i: number): string {
  switch (i % 4) {
    case 0:
      return `Turn ${i}: look around #tools`
    case 1:
      return `Turn ${i}: explain this\n\n\`\`\`ts\nexport function area(r: number) {\n  return Math.PI * r * r\n}\n\`\`\``
    case 2:
      return `Turn ${i}: think first #reasoning`
    default:
      return `Turn ${i}: a plain question about the listings in Quận ${i % 12}`
  }
}

/** The web process of the app on this display (its helpers carry the display in their environment). */
function webProcessRssKiB(display: string): number {
  let total = 0
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('WebKitWebProcess')) continue
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`DISPLAY=${display}`)) continue
      const match = readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)
      if (match) total += Number(match[1])
    } catch {
      // gone meanwhile
    }
  }
  return total
}

/**
 * Frame gaps measured in the page: while a scroller is moved from top to bottom ('scroll', 'floor'),
 * or for `durationMs` while a reply streams ('stream'). A scroll step is 120 px, or longer where the
 * timeline would take more than 800 frames to cross: a software-drawn window may take a tenth of a
 * second a frame, and a thousand messages are hundreds of thousands of pixels tall.
 */
const FRAME_SCRIPT = `
  const [durationMs, mode] = arguments
  const done = arguments[arguments.length - 1]
  const scroller = mode === 'floor' ? document.getElementById('bench-floor') : document.querySelector('[data-slot="session-scroller"]')
  const gaps = []
  let atBottom = 0
  let samples = 0
  let last = performance.now()
  const start = last
  const scrolling = mode !== 'stream'
  if (scrolling) scroller.scrollTop = 0
  const step = Math.max(120, Math.ceil((scroller.scrollHeight - scroller.clientHeight) / 800))
  function frame(now) {
    gaps.push(now - last)
    last = now
    if (scrolling) scroller.scrollTop += step
    else {
      samples++
      if (scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop < 12) atBottom++
    }
    const end = scrolling ? scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1 : now - start > durationMs
    if (end) done({ gaps: gaps.slice(1), atBottom: samples ? atBottom / samples : 1, step })
    else requestAnimationFrame(frame)
  }
  requestAnimationFrame(frame)`

export async function run(turns: number): Promise<void> {
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-bench-timeline-'))
  const project = path.join(scratch, 'project')
  const stateHome = path.join(scratch, 'state')
  mkdirSync(project, { recursive: true })
  mkdirSync(stateHome, { recursive: true })
  writeFileSync(path.join(project, 'README.md'), '# Project\n')
  const port = await freePort()
  const base = `http://127.0.0.1:${port}`
  let zelvo: ChildProcess | undefined
  let korth: Awaited<ReturnType<typeof launchSignedIn>> | undefined
  try {
    // The session is written by a server that does not pause between words.
    zelvo = startServer(port, stateHome, project, 0)
    await listening(base)
    const directory = ((await call(base, '', 'GET', '/path')) as { directory: string }).directory
    const big = (await call(base, directory, 'POST', '/session', { title: 'Benchmark: 1,000 messages' })) as { id: string }
    const empty = (await call(base, directory, 'POST', '/session', { title: 'Benchmark: empty' })) as { id: string }
    const writing = Date.now()
    for (let i = 0; i < turns; i++) {
      await waitReplied(base, directory, big.id, await prompt(base, directory, big.id, promptText(i)))
    }
    console.log(`session written: ${turns * 2} messages in ${((Date.now() - writing) / 1000).toFixed(1)} s`)
    zelvo.kill('SIGTERM')
    await new Promise((resolve) => zelvo!.once('exit', resolve))

    // The app adopts a server on its port: the same data, streamed at 200 parts a second.
    zelvo = startServer(port, stateHome, project, 5)
    await listening(base)
    korth = await launchSignedIn({ env: { ZELVO_PORT: String(port) } })
    const { driver } = korth.app

    await openSession(driver, empty.id)
    await sleep(3000)
    const emptyRss = webProcessRssKiB(korth.app.display)

    await driver.executeScript('window.__benchOpen = performance.now()')
    await openSession(driver, big.id)
    const firstPaint = await driver.executeAsyncScript<number>(`
      const done = arguments[arguments.length - 1]
      const poll = () => document.querySelector('[data-message-id]') ? requestAnimationFrame(() => done(performance.now() - window.__benchOpen)) : setTimeout(poll, 5)
      poll()`)
    const rendered = await driver.executeAsyncScript<number>(
      `
      const [expected] = arguments
      const done = arguments[arguments.length - 1]
      const poll = () => {
        const turns = document.querySelectorAll('[data-slot="session-turn-message-container"]').length
        const pending = [...document.querySelectorAll('[data-component="markdown"]')].some((m) => !m.firstChild)
        if (turns >= expected && !pending) requestAnimationFrame(() => done(performance.now() - window.__benchOpen))
        else setTimeout(poll, 20)
      }
      poll()`,
      turns,
    )
    console.error(`(opened: every turn rendered after ${ms(rendered)}; scrolling next)`)
    await sleep(3000)
    const openRss = webProcessRssKiB(korth.app.display)

    await driver.manage().setTimeouts({ script: 600_000 })
    const scroll = await driver.executeAsyncScript<{ gaps: number[]; step: number }>(FRAME_SCRIPT, 0, 'scroll')
    // The floor: a plain scroller of paragraphs as tall, laid over the page in the same window.
    await driver.executeScript(`
      const source = document.querySelector('[data-slot="session-scroller"]')
      const r = source.getBoundingClientRect()
      const floor = document.createElement('div')
      floor.id = 'bench-floor'
      Object.assign(floor.style, { position: 'fixed', left: r.left + 'px', top: r.top + 'px', width: r.width + 'px', height: r.height + 'px', overflowY: 'auto', background: 'white', zIndex: 9999 })
      const filler = document.createElement('div')
      filler.style.height = source.scrollHeight + 'px'
      filler.textContent = 'stream reply token event subscriber server agent chunk '.repeat(Math.ceil(source.scrollHeight / 4))
      floor.append(filler)
      document.body.append(floor)`)
    const floor = await driver.executeAsyncScript<{ gaps: number[] }>(FRAME_SCRIPT, 0, 'floor')
    await driver.executeScript("document.getElementById('bench-floor').remove()")

    await prompt(base, directory, big.id, 'A long reply streaming in #long:2000')
    await sleep(500)
    const stream = await driver.executeAsyncScript<{ gaps: number[]; atBottom: number }>(FRAME_SCRIPT, 6000, 'stream')

    console.log(`timeline of ${turns * 2} messages (${turns} turns)`)
    console.log(`  first painted turn   ${ms(firstPaint)}`)
    console.log(`  every turn rendered  ${ms(rendered)}`)
    console.log(
      `  scrolling top to bottom: ${scroll.gaps.length} frames of ${scroll.step} px, median ${ms(percentile(scroll.gaps, 0.5))}, p95 ${ms(percentile(scroll.gaps, 0.95))}, worst ${ms(Math.max(...scroll.gaps))}`,
    )
    console.log(
      `    the same scroll over plain text (this window's floor): median ${ms(percentile(floor.gaps, 0.5))}, p95 ${ms(percentile(floor.gaps, 0.95))}`,
    )
    console.log(
      `  streaming at 200 parts/s: median ${ms(percentile(stream.gaps, 0.5))}, p95 ${ms(percentile(stream.gaps, 0.95))}; at the bottom in ${(stream.atBottom * 100).toFixed(0)} % of frames`,
    )
    console.log(
      `  web process RSS: empty session ${(emptyRss / 1024).toFixed(1)} MiB, this session ${(openRss / 1024).toFixed(1)} MiB (+${((openRss - emptyRss) / 1024).toFixed(1)} MiB)`,
    )
  } finally {
    await korth?.close()
    zelvo?.kill('SIGTERM')
    rmSync(scratch, { recursive: true, force: true })
  }
}
