// Korth's start-up and memory against the floor: a bare GTK + WebKitGTK window showing a trivial page
// (korth-bench-floor). Both run on one private Xvfb display, launched in turn, each as it runs by
// default (nothing here switches the renderer), through WebKitWebDriver so both are measured alike:
// - floor: the bare window;
// - login: Korth from a fresh profile, up to its login screen;
// - signed in: Korth from a lasting, signed-in profile, up to the session list of its open sidebar;
// - the login screen as plain HTML: Korth's login screen saved as it is drawn (document, style sheets,
//   fonts, no script) and shown in the bare window, to tell the page's code from its content.
// For each launch: exec → window mapped, exec → navigation start (when the host began loading the
// page), exec → first contentful paint, exec → session list painted (a row on screen), and the total
// PSS of the host and its web engine processes once it has settled (the agent server's apart), with
// its anonymous part, also by process. Medians, and the ratio to the floor.
// KORTH_BEFORE=<path> also measures another build (its zelvo-cli beside it) on the login screen and
// signed in, taking turns with this one, so that a change is measured before and after in one run.
// Figures only; nothing here fails on a slow result.
import { spawn, type ChildProcess } from 'node:child_process'
import { createRequire } from 'node:module'
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import readline from 'node:readline'
import { fileURLToPath } from 'node:url'
import { startAccountServer, type AccountServer } from '../../standin/maker-services/src/account/account_server'
import { startSiteServer } from '../../standin/maker-services/src/site/site_server'
import { ACCOUNT_PORT, createSession, SITE_PORT, whenFree } from '../../web/e2e/signed_in'
import { freePort, median, sleep, startXvfb, waitListening } from '../window_helpers.mjs'

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')
// The benchmark lives outside web/, so the page's npm packages are loaded from there.
const require = createRequire(path.join(repo, 'web/package.json'))
const { Capabilities, WebDriver } = require('selenium-webdriver') as typeof import('selenium-webdriver')
type WebDriver = import('selenium-webdriver').WebDriver
const http = require('selenium-webdriver/http') as typeof import('selenium-webdriver/http/index.js')
const korthBinary = process.env.KORTH_BINARY ?? path.join(repo, 'build/bin/korth')
const beforeBinary = process.env.KORTH_BEFORE
const floorBinary = path.join(repo, 'build/bin/korth-bench-floor')
const mapWatchBinary = path.join(repo, 'build/bin/korth-bench-map-watch')
const IDENTIFIER = 'io.kor.desktop'
// After its screen is up, a process's memory keeps changing for a while (the page's remaining work,
// the engine's garbage collection and the return of freed pages): it is read once it has settled,
// that is moved by less than SETTLED_KIB in SAMPLE_MS, and at most after SETTLE_LIMIT_MS.
const SAMPLE_MS = 1000
const SETTLED_KIB = 512
const SETTLE_LIMIT_MS = 30_000

type Kind = 'floor' | 'login' | 'login, plain HTML' | 'signed in' | 'login, before' | 'signed in, before'

/** The processes of one launch, by role; the agent server is apart. */
const ROLES = ['host', 'web', 'network'] as const
type Role = (typeof ROLES)[number]
/** KiB of one process's (or role's) PSS, and its anonymous and file-backed parts. */
type Memory = { pss: number; anon: number; file: number }

type Launch = {
  mapped: number
  navigation: number
  paint: number
  /** Korth signed in: the session list painted. */
  target?: number
  /** Host and web engine processes, KiB. */
  pss: number
  /** Its anonymous part, which, unlike the share of mapped libraries, does not move with what else runs. */
  anon: number
  /** The same by role. */
  roles: Record<Role, Memory>
  /** The agent server (Korth only), KiB. */
  serverPss?: number
}

// ---- processes

type Proc = { pid: number; ppid: number; name: string }

function processes(): Proc[] {
  const list: Proc[] = []
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
      const close = stat.lastIndexOf(')')
      const fields = stat.slice(close + 2).split(' ')
      list.push({ pid: Number(entry), ppid: Number(fields[1]), name: stat.slice(stat.indexOf('(') + 1, close) })
    } catch {
      /* gone meanwhile */
    }
  }
  return list
}

function descendants(root: number, all: Proc[]): Proc[] {
  const found: Proc[] = []
  const queue = [root]
  while (queue.length) {
    const parent = queue.shift()!
    for (const p of all) if (p.ppid === parent) (found.push(p), queue.push(p.pid))
  }
  return found
}

function memoryKiB(pid: number): Memory {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
    const field = (name: string) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0)
    return { pss: field('Pss'), anon: field('Pss_Anon'), file: field('Pss_File') + field('Pss_Shmem') }
  } catch {
    return { pss: 0, anon: 0, file: 0 }
  }
}

const add = (a: Memory, b: Memory): Memory => ({ pss: a.pss + b.pss, anon: a.anon + b.anon, file: a.file + b.file })
const none: Memory = { pss: 0, anon: 0, file: 0 }

const roleOf = (p: Proc): Role => (p.name.startsWith('WebKitWebProc') ? 'web' : p.name.startsWith('WebKitNetwork') ? 'network' : 'host')

/** The host's own PSS plus its helpers' (the web engine's), by role, and the agent server's subtree apart. */
function memoryOf(host: number): { pss: number; roles: Record<Role, Memory>; serverPss: number } {
  const all = processes()
  const server = all.find((p) => p.ppid === host && p.name.startsWith('zelvo'))
  const serverTree = server ? [server, ...descendants(server.pid, all)] : []
  const skip = new Set(serverTree.map((p) => p.pid))
  const helpers = descendants(host, all).filter((p) => !skip.has(p.pid))
  const roles: Record<Role, Memory> = { host: memoryKiB(host), web: none, network: none }
  for (const p of helpers) roles[roleOf(p)] = add(roles[roleOf(p)], memoryKiB(p.pid))
  const pss = ROLES.reduce((sum, role) => sum + roles[role].pss, 0)
  return { pss, roles, serverPss: serverTree.reduce((sum, p) => sum + memoryKiB(p.pid).pss, 0) }
}

/** The memory of the host's processes once it has stopped moving (see SETTLED_KIB). */
async function settledMemoryOf(host: number): Promise<ReturnType<typeof memoryOf>> {
  let last = memoryOf(host)
  for (const deadline = Date.now() + SETTLE_LIMIT_MS; Date.now() < deadline;) {
    await sleep(SAMPLE_MS)
    const now = memoryOf(host)
    const settled = Math.abs(now.pss - last.pss) < SETTLED_KIB
    last = now
    if (settled) break
  }
  return last
}

function alive(pid: number): boolean {
  try {
    return !readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z ')
  } catch {
    return false
  }
}

function killTree(root: number) {
  for (const p of [...descendants(root, processes()).reverse(), { pid: root }]) {
    try {
      process.kill(p.pid, 'SIGKILL')
    } catch {
      /* gone */
    }
  }
}

// ---- window mapping, from the X server's own events

class MapWatch {
  private lines: { at: number; title: string }[] = []
  private constructor(readonly proc: ChildProcess) {}

  static async start(display: string): Promise<MapWatch> {
    const proc = spawn(mapWatchBinary, [], { env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'pipe', 'inherit'] })
    const watch = new MapWatch(proc)
    const lines = readline.createInterface({ input: proc.stdout! })
    await new Promise<void>((resolve) => {
      lines.on('line', (line) => {
        if (line === 'ready') return resolve()
        const space = line.indexOf(' ')
        watch.lines.push({ at: Number(line.slice(0, space)), title: line.slice(space + 1) })
      })
    })
    return watch
  }

  async mappedAfter(since: number, title: string, timeoutMs = 30_000): Promise<number> {
    const deadline = Date.now() + timeoutMs
    for (;;) {
      const hit = this.lines.find((l) => l.at >= since && l.title === title)
      if (hit) return hit.at
      if (Date.now() > deadline) return NaN
      await sleep(10)
    }
  }
}

// ---- one launch

let watch: MapWatch

type Target = {
  title: string
  browserName: string
  binary: string
  args?: string[]
  env: Record<string, string>
  ready: string
  /** Runs once the screen is ready, before the memory is read. */
  inspect?: (driver: WebDriver) => Promise<void>
}

// Resolves with epoch milliseconds: navigation start, first contentful paint and the moment the
// screen's own element was painted (two frames after it appeared).
const READY_SCRIPT = `
  const [selector, done] = arguments
  const paint = () => performance.getEntriesByName('first-contentful-paint')[0] ?? performance.getEntriesByName('first-paint')[0]
  const finish = (at) => {
    const look = () => (paint() ? done({ navigation: performance.timeOrigin, paint: performance.timeOrigin + paint().startTime, target: at })
                                : requestAnimationFrame(look))
    look()
  }
  // A row counts once it is on screen: the sidebar's rows also exist in the mobile sheet, which
  // stays out of view at this window width.
  const onScreen = (e) => {
    const r = e.getBoundingClientRect()
    return r.width > 0 && r.height > 0 && r.right > 0 && r.bottom > 0 && r.left < innerWidth && r.top < innerHeight && e.checkVisibility()
  }
  const seen = () => !selector || [...document.querySelectorAll(selector)].some(onScreen)
  if (seen()) finish(null)
  else {
    const look = () => (seen() ? requestAnimationFrame(() => requestAnimationFrame(() => finish(performance.timeOrigin + performance.now())))
                               : requestAnimationFrame(look))
    look()
  }`

async function launch(display: string, target: Target): Promise<Launch> {
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-startup-'))
  const stamp = path.join(scratch, 'exec')
  // The moment of exec, and the pid that becomes the program, written just before the exec.
  const wrapper = path.join(scratch, 'start')
  writeFileSync(wrapper, `#!/bin/bash\necho "$$ $EPOCHREALTIME" > ${JSON.stringify(stamp)}\nexec ${JSON.stringify(target.binary)} "$@"\n`)
  chmodSync(wrapper, 0o755)
  mkdirSync(path.join(scratch, 'runtime'), { mode: 0o700 })
  const port = await freePort()
  const env: Record<string, string | undefined> = {
    ...process.env,
    DISPLAY: display,
    WAYLAND_DISPLAY: '',
    XDG_DATA_HOME: path.join(scratch, 'data'),
    XDG_CONFIG_HOME: path.join(scratch, 'config'),
    XDG_CACHE_HOME: path.join(scratch, 'cache'),
    XDG_RUNTIME_DIR: path.join(scratch, 'runtime'),
    DBUS_SESSION_BUS_ADDRESS: '',
    ZELVO_PORT: String(await freePort()),
    ...target.env,
  }
  // Each program decides its renderer as it would for a user.
  delete env.WEBKIT_DISABLE_DMABUF_RENDERER
  const driverProc = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore', detached: true, env })
  let host = 0
  try {
    await waitListening(port)
    const caps = new Capabilities()
    caps.set('browserName', target.browserName)
    caps.set('webkitgtk:browserOptions', { binary: wrapper, args: ['--automation', ...(target.args ?? [])] })
    const driver = await WebDriver.createSession(new http.Executor(new http.HttpClient(`http://127.0.0.1:${port}`)), caps)
    await driver.manage().setTimeouts({ script: 60_000 })
    const [pid, execText] = readFileSync(stamp, 'utf8').trim().split(' ')
    host = Number(pid)
    const exec = Number(execText) * 1000
    const times = await driver.executeAsyncScript<{ navigation: number; paint: number; target: number | null }>(READY_SCRIPT, target.ready)
    await target.inspect?.(driver)
    const mapped = await watch.mappedAfter(exec, target.title)
    const memory = await settledMemoryOf(host)
    await driver.quit().catch(() => {})
    for (let i = 0; i < 100 && alive(host); i++) await sleep(50)
    return {
      mapped: mapped - exec,
      navigation: times.navigation - exec,
      paint: times.paint - exec,
      target: target.ready ? (times.target === null ? NaN : times.target - exec) : undefined,
      pss: memory.pss,
      anon: ROLES.reduce((sum, role) => sum + memory.roles[role].anon, 0),
      roles: memory.roles,
      serverPss: target.binary === floorBinary ? undefined : memory.serverPss,
    }
  } finally {
    if (host && alive(host)) killTree(host)
    try {
      process.kill(-driverProc.pid!, 'SIGKILL')
    } catch {
      /* gone */
    }
    rmSync(scratch, { recursive: true, force: true })
  }
}

// ---- the login screen as plain HTML

/**
 * Saves Korth's login screen as it is drawn (its document, style sheets and fonts, no script) into
 * `folder`, for the floor window to show: the same content without the page's code.
 */
async function saveLoginScreen(display: string, folder: string): Promise<string> {
  const dist = path.join(repo, 'web/dist')
  let saved = ''
  await launch(display, {
    title: 'Korth',
    browserName: 'Korth',
    binary: korthBinary,
    env: {},
    ready: '[data-component="login-screen"]',
    inspect: async (driver) => {
      saved = await driver.executeScript<string>(`
        const copy = document.documentElement.cloneNode(true)
        copy.querySelectorAll('script, link[rel="modulepreload"]').forEach((e) => e.remove())
        return '<!doctype html>' + copy.outerHTML`)
    },
  })
  // The page names its files from the root of its own scheme; here they lie beside the saved page.
  const relative = (text: string) => text.replaceAll('"/assets/', '"assets/').replaceAll('(/assets/', '(assets/')
  mkdirSync(path.join(folder, 'assets'), { recursive: true })
  for (const name of readdirSync(path.join(dist, 'assets'))) {
    const from = path.join(dist, 'assets', name)
    if (name.endsWith('.css')) writeFileSync(path.join(folder, 'assets', name), relative(readFileSync(from, 'utf8')))
    else if (/\.(woff2|svg)$/.test(name)) symlinkSync(from, path.join(folder, 'assets', name))
  }
  const page = path.join(folder, 'login.html')
  writeFileSync(page, relative(saved).replaceAll('<title>Korth</title>', '<title>Korth floor</title>'))
  return page
}

// ---- the signed-in profile

/**
 * A profile that starts signed in (tokens in auth.dat, no secret service) with three sessions listed
 * in the open sidebar.
 */
async function signedInProfile(account: AccountServer, home: string, display: string): Promise<Record<string, string>> {
  const xdg = {
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
  }
  const appData = path.join(xdg.XDG_DATA_HOME, IDENTIFIER)
  mkdirSync(appData, { recursive: true, mode: 0o700 })
  const claims = { type: 'user', properties: { id: 'bench-user', email: 'bench@example.com' } }
  const pair = { access: await account.signAccess(claims), refresh: account.issueRefresh() }
  const authFile = path.join(appData, 'auth.dat')
  writeFileSync(authFile, JSON.stringify({ zelvo_auth_tokens: JSON.stringify(pair) }))
  chmodSync(authFile, 0o600)
  // The server keeps its sessions in the profile's data folder; a first start with a known port
  // lets them be made before the measured starts.
  const port = await freePort()
  const korth = spawn(korthBinary, [], {
    env: {
      ...process.env,
      ...xdg,
      DISPLAY: display,
      DBUS_SESSION_BUS_ADDRESS: '',
      ZELVO_PORT: String(port),
      XDG_RUNTIME_DIR: mkdtempSync(path.join(os.tmpdir(), 'korth-startup-rt-')),
    },
    stdio: 'ignore',
  })
  try {
    const url = `http://127.0.0.1:${port}`
    let directory: string | undefined
    for (let i = 0; i < 300 && !directory; i++) {
      directory = await fetch(`${url}/path`)
        .then((r) => r.json() as Promise<{ directory: string }>)
        .then(
          (b) => b.directory,
          () => undefined,
        )
      if (!directory) await sleep(50)
    }
    if (!directory) throw new Error('the agent server of the signed-in profile never answered')
    for (const title of ['Giá căn hộ Quận 7', 'Khách thuê văn phòng', 'Bản đồ thửa đất']) await createSession({ url, directory }, title)
    await sleep(1500)
  } finally {
    korth.kill('SIGTERM')
    for (let i = 0; i < 100 && alive(korth.pid!); i++) await sleep(50)
    if (alive(korth.pid!)) killTree(korth.pid!)
  }
  // The sidebar open, so that the session list is on screen (a new profile has it collapsed).
  const globalStore = path.join(appData, 'quenra.global.dat')
  const stored = existsSync(globalStore) ? JSON.parse(readFileSync(globalStore, 'utf8')) : {}
  const layout = stored.layout ? JSON.parse(stored.layout) : {}
  stored.layout = JSON.stringify({ ...layout, sidebar: { ...layout.sidebar, opened: true, width: 280 } })
  writeFileSync(globalStore, JSON.stringify(stored))
  return xdg
}

// ---- the run

function row(label: string, values: number[], floor: number[] | undefined, unit: string, scale = 1) {
  const m = median(values.filter((v) => !Number.isNaN(v))) / scale
  const f = floor && median(floor) / scale
  const text = `${m.toFixed(0)} ${unit}`.padStart(10)
  const ratio = f ? `${(m / f).toFixed(2)}×`.padStart(7) + `  (${m - f >= 0 ? '+' : ''}${(m - f).toFixed(0)} ${unit})` : ''
  console.log(`  ${label.padEnd(34)}${text}${ratio}`)
}

export async function run(rounds = 5) {
  for (const binary of [korthBinary, floorBinary, mapWatchBinary, ...(beforeBinary ? [beforeBinary] : [])]) {
    if (!existsSync(binary)) throw new Error(`${binary} is missing: build first (scripts/build)`)
  }
  const loadAtStart = os.loadavg()
  const x = await startXvfb()
  watch = await MapWatch.start(x.display)
  // The stand-ins' ports are fixed; an end-to-end run on the same machine may hold them a while.
  const account = await whenFree(
    () => startAccountServer({ port: ACCOUNT_PORT, accessTtlSeconds: 24 * 3600, user: { id: 'bench-user', email: 'bench@example.com' } }),
    1_800_000,
  )
  const site = await whenFree(() => startSiteServer({ port: SITE_PORT }), 1_800_000)
  const home = mkdtempSync(path.join(os.tmpdir(), 'korth-startup-profile-'))
  try {
    const signedIn = await signedInProfile(account, home, x.display)
    const loginPage = await saveLoginScreen(x.display, path.join(home, 'login-page'))
    const login = (binary: string): Target => ({
      title: 'Korth',
      browserName: 'Korth',
      binary,
      env: {},
      ready: '[data-component="login-screen"]',
    })
    const signedInTarget = (binary: string): Target => ({
      title: 'Korth',
      browserName: 'Korth',
      binary,
      env: signedIn,
      ready: '[data-slot="sidebar-session"]',
    })
    const targets: Partial<Record<Kind, Target>> = {
      floor: { title: 'Korth floor', browserName: 'Korth floor', binary: floorBinary, env: {}, ready: '' },
      login: login(korthBinary),
      'login, plain HTML': {
        title: 'Korth floor',
        browserName: 'Korth floor',
        binary: floorBinary,
        args: [loginPage],
        env: {},
        ready: '[data-component="login-screen"]',
      },
      'signed in': signedInTarget(korthBinary),
      ...(beforeBinary && { 'login, before': login(beforeBinary), 'signed in, before': signedInTarget(beforeBinary) }),
    }
    const kinds = Object.keys(targets) as Kind[]
    const results = Object.fromEntries(kinds.map((kind) => [kind, [] as Launch[]])) as Record<Kind, Launch[]>
    // One round unmeasured warms the page cache; then the kinds take turns.
    for (let round = 0; round <= rounds; round++) {
      for (const kind of kinds) {
        const result = await launch(x.display, targets[kind]!)
        if (round > 0) results[kind].push(result)
      }
    }
    const floor = results.floor
    console.log(`${rounds} launches of each, interleaved, on one Xvfb display; medians, and the ratio to the floor`)
    console.log(`binary: ${korthBinary}${beforeBinary ? `; before: ${beforeBinary}` : ''}`)
    const load = (l: number[]) => l.map((v) => v.toFixed(1)).join(' ')
    console.log(`load average (1, 5, 15 min): ${load(loadAtStart)} at the start, ${load(os.loadavg())} at the end`)
    for (const kind of kinds) {
      const r = results[kind]
      console.log(
        {
          floor: 'floor (bare GTK + WebKitGTK window, trivial page)',
          login: 'Korth, login screen (fresh profile)',
          'login, plain HTML': 'the login screen as plain HTML in the bare window (its style sheets and fonts, no script)',
          'signed in': 'Korth, signed in (session list)',
          'login, before': 'Korth before, login screen (fresh profile)',
          'signed in, before': 'Korth before, signed in (session list)',
        }[kind],
      )
      const col = (k: keyof Launch) => r.map((x) => x[k] as number)
      const floorCol = (k: keyof Launch) => (kind === 'floor' ? undefined : floor.map((x) => x[k] as number))
      row('exec → window mapped', col('mapped'), floorCol('mapped'), 'ms')
      row('exec → navigation start', col('navigation'), floorCol('navigation'), 'ms')
      row('exec → first contentful paint', col('paint'), floorCol('paint'), 'ms')
      if (kind.startsWith('signed in')) {
        const missed = r.filter((x) => Number.isNaN(x.target)).length
        row(`exec → session list painted${missed ? ` (${missed} missed)` : ''}`, col('target'), undefined, 'ms')
      }
      row('PSS, host + web engine, settled', col('pss'), floorCol('pss'), 'MiB', 1024)
      row('  of which anonymous', col('anon'), floorCol('anon'), 'MiB', 1024)
      if (kind !== 'floor' && kind !== 'login, plain HTML') row('PSS, agent server (apart)', col('serverPss'), undefined, 'MiB', 1024)
    }
    // Where the memory goes: each process's PSS and its anonymous part (heaps, JavaScript, caches;
    // the rest is mapped files, mostly the libraries it shares with the others).
    console.log('PSS by process, MiB (anonymous / files):')
    console.log(`  ${''.padEnd(10)}${kinds.map((k) => k.padStart(20)).join('')}`)
    for (const role of ROLES) {
      const cell = (kind: Kind) => {
        const m = (pick: (x: Memory) => number) => median(results[kind].map((r) => pick(r.roles[role]))) / 1024
        return `${m((x) => x.pss).toFixed(1)} (${m((x) => x.anon).toFixed(1)} / ${m((x) => x.file).toFixed(1)})`.padStart(20)
      }
      console.log(`  ${role.padEnd(10)}${kinds.map(cell).join('')}`)
    }
  } finally {
    await site.close().catch(() => {})
    await account.close().catch(() => {})
    watch.proc.kill('SIGKILL')
    try {
      process.kill(-x.proc.pid!, 'SIGKILL')
    } catch {
      /* gone */
    }
    rmSync(home, { recursive: true, force: true })
  }
}
