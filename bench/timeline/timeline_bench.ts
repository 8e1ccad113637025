// The conversation timeline in the real window against its floor, the same content as plain HTML in
// a bare WebKitGTK window (floor_page.ts, ../floor_window.ts). Both use the renderer the app uses for its
// users (DMA-BUF off), each on a private Xvfb display of its own, and they take turns round by round
// so that both meet the same load on a shared machine. For a session written to zelvo-cli beforehand:
// - open → last turn painted: from following the link to the session to the frame after its last turn
//   stood at the bottom of the view with its response drawn (floor: from requesting the messages to
//   the frame after their markup, inserted into its loaded page, stood at the bottom), for the first
//   session opened after start and for a later opening of it, after a session of 100 messages read to
//   its end and an empty one;
// - the web process's resident memory with the session open, over an empty session (floor: over its
//   page emptied);
// - frame times while the view is scrolled from top to bottom;
// - frame times while a reply streams at 200 parts/s, and in how many frames the painted view stood at
//   its bottom (the app only).
// Medians over the rounds, with the ratio to the floor. Figures only; nothing fails on a slow result.
import { spawn, type ChildProcess } from 'node:child_process'
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { freePort, repoRoot, usersEngine } from '../../web/e2e/harness'
import { openSession } from '../../web/e2e/session_driving'
import { launchSignedIn } from '../../web/e2e/signed_in'
import { FLOOR_CLOSE, FLOOR_OPEN, FLOOR_SHELL } from './floor_page'
import { launchFloor } from '../floor_window'

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms))
const percentile = (values: number[], p: number) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))] ?? NaN
const median = (values: number[]) => percentile(values, 0.5)
const SETTLE_MS = 3000
const loadavg = () =>
  os
    .loadavg()
    .map((x) => x.toFixed(1))
    .join(' ')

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

/** The processes this benchmark started, directly or through the programs it started. */
function ownProcesses(): number[] {
  const parents = new Map<number, number>()
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8')
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]))
    } catch {
      // gone meanwhile
    }
  }
  const own = new Set([process.pid])
  for (let grew = true; grew;) {
    grew = false
    for (const [pid, parent] of parents) if (!own.has(pid) && own.has(parent)) (own.add(pid), (grew = true))
  }
  return [...own]
}

/**
 * Resident memory of the web processes that draw on this display. Only processes this run started
 * count: one left over from another run on the machine may carry the same display in its environment.
 */
function webProcessRssKiB(display: string): number {
  let total = 0
  for (const pid of ownProcesses()) {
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
 * Frame gaps measured in the page while a scroller is moved from top to bottom ('scroll'), or for
 * `durationMs` while a reply streams ('stream'). A scroll step is 120 px, or longer where the content
 * would take more than 800 frames to cross. While streaming, each frame's position is sampled just
 * after the frame was drawn (a task queued from the frame's callback), so it is the position painted.
 */
const FRAME_SCRIPT = `
  const [durationMs, mode, selector] = arguments
  const done = arguments[arguments.length - 1]
  const scroller = selector ? document.querySelector(selector) : document.scrollingElement
  const gaps = []
  let atBottom = 0
  let samples = 0
  let last = performance.now()
  const start = last
  const scrolling = mode === 'scroll'
  if (scrolling) scroller.scrollTop = 0
  const step = Math.max(120, Math.ceil((scroller.scrollHeight - scroller.clientHeight) / 800))
  const sample = () => {
    samples++
    if (scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop < 12) atBottom++
  }
  function frame(now) {
    gaps.push(now - last)
    last = now
    if (scrolling) scroller.scrollTop += step
    else setTimeout(sample, 0)
    const end = scrolling ? scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1 : now - start > durationMs
    if (end) setTimeout(() => done({ gaps: gaps.slice(1), atBottom: samples ? atBottom / samples : 1, step }), 0)
    else requestAnimationFrame(frame)
  }
  requestAnimationFrame(frame)`

const SCROLLER = '[data-slot="session-scroller"]'

/**
 * Resolves with the time since `window.__benchOpen` of the frame after the last turn was drawn in view;
 * after `STUCK_MS` without it, with what the page shows instead.
 */
const STUCK_MS = 120_000
const LAST_TURN_PAINTED = `
  const done = arguments[arguments.length - 1]
  const poll = () => {
    if (performance.now() - window.__benchOpen > ${STUCK_MS}) {
      const s = document.querySelector('${SCROLLER}')
      const turns = [...document.querySelectorAll('[data-slot="session-turn-wrapper"]')]
      return done({
        url: location.pathname,
        errors: (window.__errors ?? []).slice(-10),
        view: s && { top: s.scrollTop, height: s.scrollHeight, client: s.clientHeight },
        last: turns.slice(-4).map((t) => ({ drawn: t.dataset.drawn, top: t.offsetTop, height: t.offsetHeight, slots: [...t.querySelectorAll('[data-slot^="session-turn-"]')].map((e) => e.dataset.slot.slice(13)).join(' ') })),
      })
    }
    const scroller = document.querySelector('${SCROLLER}')
    const last = document.querySelector('[data-slot="session-turn-wrapper"][data-last="true"]')
    const response = last?.querySelector('[data-slot="session-turn-markdown"]')
    if (scroller && response?.firstChild) {
      const view = scroller.getBoundingClientRect()
      const box = response.getBoundingClientRect()
      if (box.bottom > view.top && box.top < view.bottom)
        return requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - window.__benchOpen)))
    }
    setTimeout(poll, 5)
  }
  poll()`

/**
 * With `KORTH_BENCH_PROFILE=1`, what the later opening waits on, from the page: every call across the
 * bridge to the host (its command, when it was made and answered), every request posted to a worker,
 * the frames drawn, and the main thread's stalls (a chain of zero-delay timers: a link that came more
 * than 30 ms late stood behind other work, or the thread was not given the CPU).
 */
const PROFILE_START = `
  const start = performance.now()
  const profile = (window.__profile = { calls: [], posts: [], replies: [], frames: [], stalls: [], marks: {} })
  const at = () => performance.now() - start
  window.__profileAt = at
  const mark = (name, found) => {
    if (profile.marks[name] !== undefined || !found()) return false
    profile.marks[name] = at()
    return true
  }
  const watch = new MutationObserver(() => {
    if (window.__profile !== profile) return watch.disconnect()
    mark('turns in the page', () => document.querySelector('[data-slot="session-turn-wrapper"]'))
    mark('last response shown', () => document.querySelector('[data-slot="session-turn-wrapper"][data-last="true"] [data-slot="session-turn-markdown"]')?.firstChild)
  })
  watch.observe(document.body, { childList: true, subtree: true })
  if (!window.__profiling) {
    window.__profiling = true
    const core = window.__WEFT__.core
    const invoke = core.invoke.bind(core)
    core.invoke = (command, args) => {
      const made = window.__profileAt()
      const answer = invoke(command, args)
      // Only while a profile is taken: the page's own call goes on untouched either way.
      const log = window.__profile?.calls
      if (log)
        answer.then(
          () => log.push([command.replace('plugin:', ''), made, window.__profileAt()]),
          () => log.push([command + ' (failed)', made, window.__profileAt()]),
        )
      return answer
    }
    const post = Worker.prototype.postMessage
    const heard = new WeakSet()
    Worker.prototype.postMessage = function (...args) {
      window.__profile?.posts.push(window.__profileAt())
      if (!heard.has(this)) {
        heard.add(this)
        this.addEventListener('message', () => window.__profile?.replies.push(window.__profileAt()))
      }
      return post.apply(this, args)
    }
  }
  let last = performance.now()
  const link = () => {
    const now = performance.now()
    if (now - last > 30) profile.stalls.push([now - start - (now - last), now - last])
    last = now
    if (now - start < 20000 && window.__profile === profile) setTimeout(link, 0)
  }
  setTimeout(link, 0)
  const frame = () => {
    profile.frames.push(at())
    if (at() < 20000 && window.__profile === profile) requestAnimationFrame(frame)
  }
  requestAnimationFrame(frame)`
const PROFILE_TAKE = 'const p = window.__profile; window.__profile = undefined; return p'

interface Profile {
  calls: [string, number, number][]
  posts: number[]
  replies: number[]
  marks: Record<string, number>
  frames: number[]
  stalls: [number, number][]
}

function printProfile(label: string, open: number, profile: Profile): void {
  const before = (list: number[]) => list.filter((time) => time <= open)
  const frames = before(profile.frames)
  const gaps = frames.slice(1).map((time, i) => time - frames[i])
  const stalls = profile.stalls.filter(([time]) => time <= open)
  const calls = profile.calls.filter(([, made]) => made <= open)
  console.error(`  profile of ${label} (${ms(open)} to the last turn painted):`)
  console.error(
    `    frames ${frames.length}, longest gap ${ms(Math.max(0, ...gaps))}; main thread stalled ${stalls.length} times over 30 ms, ${ms(stalls.reduce((sum, [, length]) => sum + length, 0))} in all: ${stalls.map(([time, length]) => `${time.toFixed(0)}+${length.toFixed(0)}`).join(' ')}`,
  )
  const times = (list: number[]) => list.map((time) => time.toFixed(0)).join(' ')
  console.error(
    `    marks: ${Object.entries(profile.marks)
      .map(([name, time]) => `${name} ${time.toFixed(0)}`)
      .join(', ')}`,
  )
  console.error(
    `    worker requests ${before(profile.posts).length}: ${times(before(profile.posts))}; replies ${times(before(profile.replies))}`,
  )
  console.error(
    `    bridge calls ${calls.length}: ${calls.map(([command, made, answered]) => `${command} ${made.toFixed(0)}→${answered.toFixed(0)}`).join(', ')}`,
  )
}

type Frames = { gaps: number[]; atBottom: number; step: number }
interface Round {
  /** The first session opened after start, and the same session opened again later. */
  first: number
  open: number
  rss: { empty: number; open: number }
  scroll: Frames
}
interface KorthRound extends Round {
  stream: Frames
}

async function korthRound(port: number, sessions: Sessions, base: string, directory: string): Promise<KorthRound> {
  // The app's own renderer (DMA-BUF off), as it runs for its users.
  const korth = await launchSignedIn({ env: { ...usersEngine, ZELVO_PORT: String(port) } })
  try {
    const { driver } = korth.app
    await driver.manage().setTimeouts({ script: 600_000 })
    // What the page reports as failing, for the diagnosis of an opening that never ends.
    await driver.executeScript(
      `const report = console.error; window.__errors = []
       console.error = (...args) => { window.__errors.push(args.map(String).join(' ').slice(0, 300)); report(...args) }`,
    )
    // Signed in and left alone for a moment, as a user would be before opening a session.
    await sleep(SETTLE_MS)
    const openAndPaint = async (id: string, profiled?: string) => {
      if (profiled && process.env.KORTH_BENCH_PROFILE) await driver.executeScript(PROFILE_START)
      await driver.executeScript('window.__benchOpen = performance.now()')
      await openSession(driver, id)
      const time = await driver.executeAsyncScript<number | object>(LAST_TURN_PAINTED)
      if (typeof time !== 'number') throw new Error(`the last turn of ${id} was not painted in view: ${JSON.stringify(time)}`)
      if (profiled && process.env.KORTH_BENCH_PROFILE) printProfile(profiled, time, await driver.executeScript<Profile>(PROFILE_TAKE))
      return time
    }
    const first = await openAndPaint(sessions.big, 'the first opening')
    // As a user moves on: another session read to its end, an empty one, then the big one again.
    await openAndPaint(sessions.medium)
    await openSession(driver, sessions.empty)
    await sleep(SETTLE_MS)
    const emptyRss = webProcessRssKiB(korth.app.display)

    const open = await openAndPaint(sessions.big, 'a later opening')
    await sleep(SETTLE_MS)
    const openRss = webProcessRssKiB(korth.app.display)

    const scroll = await driver.executeAsyncScript<Frames>(FRAME_SCRIPT, 0, 'scroll', SCROLLER)
    await prompt(base, directory, sessions.big, 'A long reply streaming in #long:2000')
    await sleep(500)
    const stream = await driver.executeAsyncScript<Frames>(FRAME_SCRIPT, 6000, 'stream', SCROLLER)
    await call(base, directory, 'POST', `/session/${sessions.big}/abort`)
    return { first, open, rss: { empty: emptyRss, open: openRss }, scroll, stream }
  } finally {
    await korth.close()
  }
}

/** The floor window on a page of the agent server's origin, so that it may request the messages as the app does. */
async function floorRound(base: string, directory: string, sessions: Sessions): Promise<Round> {
  const floor = await launchFloor()
  try {
    const { driver } = floor
    await driver.get(`${base}/global/health`)
    await driver.executeScript(FLOOR_SHELL)
    await sleep(SETTLE_MS)
    const openAndPaint = async (id: string) => {
      const time = await driver.executeAsyncScript<number | string>(FLOOR_OPEN, `${base}/session/${id}/message?limit=1000`, directory)
      if (typeof time !== 'number') throw new Error(`the floor could not open the session: ${time}`)
      return time
    }
    const openBig = () => openAndPaint(sessions.big)
    const first = await openBig()
    await openAndPaint(sessions.medium)
    await driver.executeScript(FLOOR_CLOSE)
    await sleep(SETTLE_MS)
    const emptyRss = webProcessRssKiB(floor.display)
    const open = await openBig()
    await sleep(SETTLE_MS)
    const openRss = webProcessRssKiB(floor.display)
    const scroll = await driver.executeAsyncScript<Frames>(FRAME_SCRIPT, 0, 'scroll', '')
    return { first, open, rss: { empty: emptyRss, open: openRss }, scroll }
  } finally {
    await floor.close()
  }
}

interface Sessions {
  big: string
  /** 100 messages: the session opened between the two openings of the big one. */
  medium: string
  empty: string
}

const ms = (value: number) => `${value.toFixed(0)} ms`
const mib = (kib: number) => `${(kib / 1024).toFixed(0)} MiB`
const ratio = (value: number, floor: number) => `${(value / floor).toFixed(2)}×`

/**
 * With `KORTH_BENCH_BUSY=<n>` (or `=1` for one a core), that many child processes burn a core each
 * while the rounds run, so that the app and the floor both meet a shared CPU, as on a busy machine.
 */
function startBurners(): ChildProcess[] {
  const asked = Number(process.env.KORTH_BENCH_BUSY ?? 0)
  const count = asked === 1 ? os.cpus().length : asked
  return Array.from({ length: count }, () => spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }))
}

export async function run(turns: number, rounds = 3): Promise<void> {
  const startLoad = loadavg()
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-bench-timeline-'))
  const project = path.join(scratch, 'project')
  const stateHome = path.join(scratch, 'state')
  mkdirSync(project, { recursive: true })
  mkdirSync(stateHome, { recursive: true })
  writeFileSync(path.join(project, 'README.md'), '# Project\n')
  const port = await freePort()
  const base = `http://127.0.0.1:${port}`
  let zelvo: ChildProcess | undefined
  try {
    // The sessions are written by a server that does not pause between words.
    zelvo = startServer(port, stateHome, project, 0)
    await listening(base)
    const directory = ((await call(base, '', 'GET', '/path')) as { directory: string }).directory
    const session = async (title: string) => ((await call(base, directory, 'POST', '/session', { title })) as { id: string }).id
    const sessions: Sessions = {
      big: await session(`Benchmark: ${turns * 2} messages`),
      medium: await session('Benchmark: 100 messages'),
      empty: await session('Benchmark: empty'),
    }
    const writing = Date.now()
    for (let i = 0; i < turns; i++) {
      await waitReplied(base, directory, sessions.big, await prompt(base, directory, sessions.big, promptText(i)))
    }
    for (let i = 0; i < 50; i++) {
      await waitReplied(base, directory, sessions.medium, await prompt(base, directory, sessions.medium, promptText(i)))
    }
    console.log(`session written: ${turns * 2} messages in ${((Date.now() - writing) / 1000).toFixed(1)} s`)
    zelvo.kill('SIGTERM')
    await new Promise((resolve) => zelvo!.once('exit', resolve))

    // The app adopts a server on its port: the same data, streamed at 200 parts a second.
    zelvo = startServer(port, stateHome, project, 5)
    await listening(base)
    const korth: KorthRound[] = []
    const floor: Round[] = []
    const burners = startBurners()
    let roundsLoad = ''
    try {
      for (let round = 0; round < rounds; round++) {
        korth.push(await korthRound(port, sessions, base, directory))
        floor.push(await floorRound(base, directory, sessions))
        console.error(`(round ${round + 1} of ${rounds}: open ${ms(korth[round].open)} against ${ms(floor[round].open)})`)
      }
    } finally {
      roundsLoad = loadavg()
      for (const burner of burners) burner.kill('SIGKILL')
    }

    const kFirst = median(korth.map((r) => r.first))
    const fFirst = median(floor.map((r) => r.first))
    const kOpen = median(korth.map((r) => r.open))
    const fOpen = median(floor.map((r) => r.open))
    const kGrowth = median(korth.map((r) => r.rss.open - r.rss.empty))
    const fGrowth = median(floor.map((r) => r.rss.open - r.rss.empty))
    const frames = (list: { scroll: Frames }[], p: number) => median(list.map((r) => percentile(r.scroll.gaps, p)))
    console.log(`timeline of ${turns * 2} messages (${turns} turns); ${rounds} rounds, app and floor in turn; medians`)
    console.log(
      `  ${os.cpus().length} cores; load average ${startLoad} at the start, ${loadavg()} at the end` +
        (burners.length
          ? `; ${burners.length} processes burning a core each during the rounds (load ${roundsLoad} as the last round ended)`
          : ''),
    )
    console.log(
      `  first session after start     app ${ms(kFirst).padStart(8)}   floor ${ms(fFirst).padStart(8)}   ${ratio(kFirst, fFirst)}`,
    )
    console.log(`  open → last turn painted      app ${ms(kOpen).padStart(8)}   floor ${ms(fOpen).padStart(8)}   ${ratio(kOpen, fOpen)}`)
    console.log(
      `  memory over an empty one      app ${mib(kGrowth).padStart(8)}   floor ${mib(fGrowth).padStart(8)}   ${ratio(kGrowth, fGrowth)}` +
        `   (app ${mib(median(korth.map((r) => r.rss.empty)))} → ${mib(median(korth.map((r) => r.rss.open)))}, floor ${mib(median(floor.map((r) => r.rss.empty)))} → ${mib(median(floor.map((r) => r.rss.open)))})`,
    )
    console.log(
      `  scrolling, frame median       app ${ms(frames(korth, 0.5)).padStart(8)}   floor ${ms(frames(floor, 0.5)).padStart(8)}   ${ratio(frames(korth, 0.5), frames(floor, 0.5))}`,
    )
    console.log(
      `  scrolling, frame p95          app ${ms(frames(korth, 0.95)).padStart(8)}   floor ${ms(frames(floor, 0.95)).padStart(8)}   ${ratio(frames(korth, 0.95), frames(floor, 0.95))}`,
    )
    console.log(
      `    (app ${korth[0].scroll.gaps.length} frames of ${korth[0].scroll.step} px, floor ${floor[0].scroll.gaps.length} frames of ${floor[0].scroll.step} px; worst app frame ${ms(median(korth.map((r) => Math.max(...r.scroll.gaps))))})`,
    )
    console.log(
      `  streaming at 200 parts/s: frame median ${ms(median(korth.map((r) => percentile(r.stream.gaps, 0.5))))}, p95 ${ms(median(korth.map((r) => percentile(r.stream.gaps, 0.95))))}; view at its bottom in ${(median(korth.map((r) => r.stream.atBottom)) * 100).toFixed(0)} % of frames`,
    )
    console.log(
      `  each round, first open: app ${korth.map((r) => ms(r.first)).join(', ')}; floor ${floor.map((r) => ms(r.first)).join(', ')}`,
    )
    console.log(
      `  each round, later open: app ${korth.map((r) => ms(r.open)).join(', ')}; floor ${floor.map((r) => ms(r.open)).join(', ')}`,
    )
  } finally {
    zelvo?.kill('SIGTERM')
    rmSync(scratch, { recursive: true, force: true })
  }
}
