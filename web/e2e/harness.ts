// Starts Korth under a private Xvfb display with WebKitWebDriver and hands out a WebDriver session.
// Everything started here is stopped again in close(), also after a failed test.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process'
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import net from 'node:net'
import os from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { Capabilities, WebDriver } from 'selenium-webdriver'
import * as http from 'selenium-webdriver/http/index.js'

const here = path.dirname(fileURLToPath(import.meta.url))
export const repoRoot = path.resolve(here, '../..')
export const artifactsDir = path.join(here, 'artifacts')
/** The switch that makes the app accept a WebDriver session. */
export const automationSwitch = '--automation'
/** The name the app gives its automation session; WebDriver matches it against browserName. */
export const browserName = 'Korth'
/**
 * How long a test waits for the app or its page to do what it was asked (a key, a click, a redraw, a
 * reply): bounded so that a hang fails, and long enough for a machine that several test runs share.
 */
export const PATIENT = 30_000

export function appBinary(): string {
  return process.env.KORTH_E2E_BINARY ?? path.join(repoRoot, 'build/bin/korth')
}

/**
 * Folders for an app whose settings and data must outlive one launch (restart tests): pass `xdg` in
 * the launch environment, and remove `home` when the tests are done.
 */
export function lastingFolders(prefix: string) {
  const home = mkdtempSync(path.join(os.tmpdir(), prefix))
  const xdg = {
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
  }
  return { home, xdg }
}

export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = net.createServer()
    server.once('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as net.AddressInfo
      server.close(() => resolve(port))
    })
  })
}

function delay(ms: number) {
  return new Promise((r) => setTimeout(r, ms))
}

async function waitUntilListening(port: number, timeoutMs: number, what: string, proc: ChildProcess) {
  const deadline = Date.now() + timeoutMs
  while (Date.now() < deadline) {
    if (proc.exitCode !== null) throw new Error(`${what} ended early with code ${proc.exitCode}`)
    const ok = await new Promise<boolean>((resolve) => {
      const socket = net.connect(port, '127.0.0.1')
      socket.once('connect', () => (socket.destroy(), resolve(true)))
      socket.once('error', () => resolve(false))
    })
    if (ok) return
    await delay(50)
  }
  throw new Error(`${what} did not listen on port ${port} within ${timeoutMs} ms`)
}

/** Xvfb picks a free display itself (-displayfd) and reports its number on stdout. */
function startXvfb(): Promise<{ proc: ChildProcess; display: string }> {
  const proc = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  })
  return new Promise((resolve, reject) => {
    let out = ''
    let err = ''
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start: ${err}`)), PATIENT)
    proc.stderr!.on('data', (d) => (err += d))
    proc.stdout!.on('data', (d) => {
      out += d
      const line = out.match(/^(\d+)\n/)
      if (line) {
        clearTimeout(timer)
        resolve({ proc, display: `:${line[1]}` })
      }
    })
    proc.once('error', (e) => (clearTimeout(timer), reject(e)))
    proc.once('exit', (code) => (clearTimeout(timer), reject(new Error(`Xvfb ended with code ${code}: ${err}`))))
  })
}

// Groups still running when the test process ends (a test run cut short) are stopped on the way out.
const liveGroups = new Set<ChildProcess>()
process.once('exit', () => liveGroups.forEach(killGroup))

function killGroup(proc: ChildProcess | undefined) {
  if (proc) liveGroups.delete(proc)
  if (!proc?.pid || proc.exitCode !== null) return
  try {
    process.kill(-proc.pid, 'SIGKILL') // the driver and the app it launched share its group
  } catch {
    /* already gone */
  }
}

/** The process's state letter and group from /proc (Linux), or undefined once it is gone. */
function processStatus(pid: number): { state: string; group: number } | undefined {
  let stat: string
  try {
    stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
  } catch {
    return undefined
  }
  // "<pid> (<name>) <state> <parent> <group> ...": the name ends at the last ')'.
  const [state, , group] = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
  return { state, group: Number(group) }
}

/** True once the process has ended (a zombie not yet collected counts as ended). */
export function processEnded(pid: number): boolean {
  const status = processStatus(pid)
  return !status || status.state === 'Z'
}

/** The live processes of a process group other than `except`. */
function liveGroupMembers(group: number, except: number): number[] {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .map(Number)
    .filter((pid) => {
      if (pid === except) return false
      const status = processStatus(pid)
      return status !== undefined && status.group === group && status.state !== 'Z'
    })
}

/** Waits until `done()` holds, checking every `everyMs`, up to `timeoutMs`; reports whether it did. */
export async function waitFor(done: () => boolean, timeoutMs: number, everyMs = 50): Promise<boolean> {
  const deadline = Date.now() + timeoutMs
  while (!done()) {
    if (Date.now() >= deadline) return false
    await delay(everyMs)
  }
  return true
}

/** The app is started through this script, which reports how it ended (see the script). */
const launcher = path.join(here, 'app_launcher.sh')
/** Reports the cores and kernel fault lines the app and its web processes left (see the script). */
const coreReport = path.join(here, 'core_report.sh')
const crashSignals = /^Korth ended by signal SIG(SEGV|ABRT|BUS|ILL|FPE|TRAP|SYS)\b/

/**
 * Watches for the launcher's report of how the app ended. A crash is printed at once, whatever the
 * test is waiting on; `text()` gives the report to any later failure.
 */
function watchAppEnd(file: string) {
  let report: string | undefined
  const read = () => {
    if (report === undefined && existsSync(`${file}.done`)) {
      report = readFileSync(file, 'utf8')
      if (crashSignals.test(report) || report.includes('dumped a core')) console.error(`The app under test crashed.\n${report}`)
    }
    return report
  }
  const timer = setInterval(read, 200)
  timer.unref()
  /** True once the app the launcher started has ended (false before it started). */
  const ended = () => {
    try {
      return processEnded(Number(readFileSync(`${file}.pid`, 'utf8')))
    } catch {
      return false
    }
  }
  return {
    file,
    text: read,
    ended,
    /** The report once the app has ended, waiting for the launcher to finish it (gdb can take a while). */
    async settled(timeoutMs = 150_000): Promise<string | undefined> {
      await waitFor(() => read() !== undefined, timeoutMs)
      return read() ?? (existsSync(file) ? readFileSync(file, 'utf8') : undefined)
    },
    stop: () => clearInterval(timer),
  }
}

/**
 * A command's answer, or a failure naming the command once the driver has kept it far longer than its
 * own timeouts (30 s for a script or a page load) allow: a hang then fails where it happened instead
 * of as a test that ran out of time with no word of what it waited on. Starting and ending the
 * session are bounded by their callers.
 */
const COMMAND_ANSWER_MS = 100_000
async function answeredWithin<T>(answer: Promise<T>, name: string): Promise<T> {
  if (name === 'newSession' || name === 'quit') return answer
  // Made here, so that its stack names the test's line that sent the command.
  const unanswered = new Error(`the WebDriver command "${name}" got no answer in ${COMMAND_ANSWER_MS / 1000} s`)
  let timer: NodeJS.Timeout | undefined
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(unanswered), COMMAND_ANSWER_MS)
  })
  try {
    return await Promise.race([answer, late])
  } finally {
    clearTimeout(timer)
  }
}

/**
 * A WebDriver command that fails after the app has ended says how it ended, instead of the driver's
 * own empty error about a lost session.
 */
class EndReportingExecutor extends http.Executor {
  constructor(
    client: http.HttpClient,
    private readonly appEnd: ReturnType<typeof watchAppEnd>,
    /** The folder the app started in, where its web processes leave their cores. */
    private readonly folder: string,
  ) {
    super(client)
  }

  override async execute(command: Parameters<http.Executor['execute']>[0]) {
    try {
      return await answeredWithin(super.execute(command), command.getName())
    } catch (error) {
      // Commands fail for ordinary reasons too (an element not there yet); only an ended app adds its
      // report, which the launcher may still be writing when the command that the end cut short fails.
      const ended = this.appEnd.text() ?? (this.appEnd.ended() ? await this.appEnd.settled() : undefined)
      if (ended !== undefined)
        throw new Error(`${ended}\n(the WebDriver command "${command.getName()}" failed: ${(error as Error).message})`)
      // A web process that crashed leaves the app running: say where it crashed while its core is fresh.
      if (/page crash/.test((error as Error).message)) {
        const found = execFileSync(coreReport, [this.folder, `${this.appEnd.file}.start`, 'WebKitWebProcess'], {
          timeout: 150_000,
        }).toString()
        if (found) throw new Error(`${(error as Error).message}\n${found}`)
      }
      throw error
    }
  }
}

/**
 * The web engine as the app sets it up for its users (DMA-BUF renderer off, painting as the engine
 * chooses), for benchmarks: the end-to-end tests' own set-up below paints differently.
 */
export const usersEngine: Record<string, string | undefined> = {
  WEBKIT_DISABLE_DMABUF_RENDERER: '1',
  WEBKIT_SKIA_ENABLE_CPU_RENDERING: undefined,
}

export interface LaunchOptions {
  /** Added to the app's environment (the driver passes its own environment on to the app); undefined removes a name. */
  env?: Record<string, string | undefined>
  args?: string[]
  /** The folder the app starts in (the driver's, which the app inherits). */
  cwd?: string
  /** Another copy of the program to start instead of the build's. */
  binary?: string
  /** Called with the display once it is up; the app starts on it once this has settled. */
  onDisplay?: (display: string) => void | Promise<void>
}

export interface AppSession {
  driver: WebDriver
  /** The X display the window is on. */
  display: string
  /** The app's XDG_DATA_HOME for this run (removed again by close()). */
  dataHome: string
  /** The app's XDG_RUNTIME_DIR (its single-instance socket): a second start must use the same. */
  runtimeDir: string
  /** Output of the driver and of the app it started. */
  log(): string
  /** Writes a screenshot of the window to web/e2e/artifacts/<name>.png and returns its path. */
  screenshot(name: string): Promise<string>
  /**
   * Ends the WebDriver session, which closes the window; the app and the web engine's helpers get a
   * while (tens of seconds at most) to end on their own before everything left is killed.
   */
  close(): Promise<void>
  /** Kills the driver, the app and every helper they started at once, as the end of a login session would. */
  killAll(): void
}

export async function launchApp(options: LaunchOptions = {}): Promise<AppSession> {
  const binary = options.binary ?? appBinary()
  if (!existsSync(binary)) throw new Error(`${binary} is missing: build first (scripts/build)`)
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-e2e-'))
  // The single-instance socket lives here, so a Korth already running on this machine never takes
  // over the test's start.
  mkdirSync(path.join(scratch, 'runtime'), { mode: 0o700 })
  let xvfb: ChildProcess | undefined
  let driverProc: ChildProcess | undefined
  let output = ''
  const appEnd = watchAppEnd(path.join(scratch, 'app-end.txt'))
  const cleanup = () => {
    appEnd.stop()
    killGroup(driverProc)
    killGroup(xvfb)
    rmSync(scratch, { recursive: true, force: true })
  }
  try {
    // KORTH_E2E_DISPLAY=:0 shows the window on that display instead of a private Xvfb one.
    const x = process.env.KORTH_E2E_DISPLAY ? { proc: undefined, display: process.env.KORTH_E2E_DISPLAY } : await startXvfb()
    xvfb = x.proc
    if (xvfb) liveGroups.add(xvfb)
    await options.onDisplay?.(x.display)
    const driverPort = await freePort()
    driverProc = spawn('WebKitWebDriver', [`--port=${driverPort}`, '--replace-on-new-session'], {
      stdio: ['ignore', 'pipe', 'pipe'],
      detached: true,
      cwd: options.cwd,
      env: {
        ...process.env,
        DISPLAY: x.display,
        WAYLAND_DISPLAY: '',
        // Keep the app's website data, settings and caches out of the user's own folders.
        XDG_DATA_HOME: path.join(scratch, 'data'),
        XDG_CONFIG_HOME: path.join(scratch, 'config'),
        XDG_CACHE_HOME: path.join(scratch, 'cache'),
        XDG_RUNTIME_DIR: path.join(scratch, 'runtime'),
        KORTH_E2E_APP: binary,
        KORTH_E2E_END_REPORT: appEnd.file,
        // WebKitGTK 2.50 never answers WebDriver's screenshot command while its DMA-BUF renderer is
        // off (the app's default); under Xvfb the DMA-BUF renderer draws fine in software.
        WEBKIT_DISABLE_DMABUF_RENDERER: '0',
        // With that renderer, Skia's GPU painting threads run on Mesa's software GL, which now and
        // then crashes inside swrast_dri (the web process ends and the driver drops the session).
        // Painting on the CPU leaves that path out; the page looks the same.
        WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1',
        // GStreamer's list of its plugins, kept across launches: in a new cache folder the web process
        // loads every plugin to write it again at the page's first sound, which held a sound preview
        // for many seconds on a busy machine. A user's cache keeps it after the first run.
        GST_REGISTRY: path.join(os.tmpdir(), `korth-e2e-gstreamer-${os.userInfo().uid}`, 'registry.bin'),
        // Terminals run a shell that reads none of the user's start-up files: a slow or locked step in
        // them (a version manager's rehash, with several suites at once) would hold the shell's prompt.
        SHELL: '/bin/sh',
        ...options.env,
      },
    })
    liveGroups.add(driverProc)
    driverProc.stdout!.on('data', (d) => (output += d))
    driverProc.stderr!.on('data', (d) => (output += d))
    await waitUntilListening(driverPort, PATIENT, 'WebKitWebDriver', driverProc)

    const caps = new Capabilities()
    caps.set('browserName', browserName)
    caps.set('webkitgtk:browserOptions', {
      binary: launcher,
      args: [automationSwitch, ...(options.args ?? [])],
    })
    const executor = new EndReportingExecutor(new http.HttpClient(`http://127.0.0.1:${driverPort}`), appEnd, options.cwd ?? process.cwd())
    const driver = WebDriver.createSession(executor, caps)
    // A navigation the app refuses would otherwise hold a command for the default 300 s; 30 s still
    // lets a loaded machine load the page and run a script.
    await driver.manage().setTimeouts({ pageLoad: PATIENT, script: PATIENT })

    return {
      driver,
      display: x.display,
      dataHome: path.join(scratch, 'data'),
      runtimeDir: path.join(scratch, 'runtime'),
      log: () => output,
      async screenshot(name: string) {
        mkdirSync(artifactsDir, { recursive: true })
        const file = path.join(artifactsDir, `${name}.png`)
        writeFileSync(file, Buffer.from(await driver.takeScreenshot(), 'base64'))
        return file
      },
      async close() {
        try {
          // Bounds against a hang only: a loaded machine takes its time closing.
          await Promise.race([driver.quit(), delay(PATIENT)])
        } catch {
          /* the app may be gone already */
        }
        try {
          // The app writes the page's stored data on its way out; killing it early would lose it. A
          // loaded machine takes a while, so an app whose window is gone gets longer; one whose window
          // still shows is not ending (the session closes no window of an app that restarted itself).
          const group = driverProc!.pid!
          const ended = () => liveGroupMembers(group, group).length === 0
          if (!(await waitFor(ended, 5_000)) && !windowShown(x.display, '^Korth$')) await waitFor(ended, 25_000)
        } finally {
          cleanup()
        }
      },
      killAll: cleanup,
    }
  } catch (e) {
    const ended = await appEnd.settled()
    cleanup()
    throw new Error(`Could not start Korth for an end-to-end test: ${(e as Error).message}\n${ended ?? output}`)
  }
}

/** Runs `window.__WEFT__.core.invoke` in the page and reports how its promise settled. */
export async function invokeInPage(
  driver: WebDriver,
  command: string,
  args: unknown = {},
): Promise<{ ok: true; value: unknown } | { ok: false; error: unknown }> {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__WEFT__.core.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error }))`,
    command,
    args,
  )
}

/** Whether a window whose title matches is shown on the display. */
function windowShown(display: string, title: string): boolean {
  try {
    execFileSync('xdotool', ['search', '--onlyvisible', '--name', title], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' })
    return true
  } catch {
    return false // xdotool fails when no window matches
  }
}

/** The titles of the visible top-level windows on the app's display. */
export function windowTitles(app: AppSession): string[] {
  const env = { ...process.env, DISPLAY: app.display }
  try {
    const out = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '.', 'getwindowname', '%@'], { env })
    return out.toString().split('\n').filter(Boolean)
  } catch {
    return [] // xdotool fails when no window matches
  }
}

/** The app's main window on its display: its X id and the pid of the process that owns it. */
export function mainWindow(app: AppSession): { id: string; pid: number } {
  const env = { ...process.env, DISPLAY: app.display }
  const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Korth$'], { env }).toString().split('\n')[0]
  const pid = Number(execFileSync('xdotool', ['getwindowpid', id], { env }).toString().trim())
  return { id, pid }
}

/**
 * Sends real X input to the app's window with xdotool (WebDriver's own input goes straight into
 * the page and never reaches the window's key handling). Example: sendX(app, 'key', 'ctrl+equal').
 */
export function sendX(app: AppSession, ...args: string[]) {
  // Without a window manager nothing focuses the window, so focus it first.
  sendXAtOnce(app, 'search', '--onlyvisible', '--name', '^Korth$', 'windowfocus', '--sync')
  sendXAtOnce(app, ...args)
}

/** As `sendX`, without focusing the window first: for input that must follow the input before at once. */
export function sendXAtOnce(app: AppSession, ...args: string[]) {
  execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: app.display } })
}

/**
 * Captures the whole display into web/e2e/artifacts/<name>.png, menus and the window's own
 * background included (WebDriver's screenshot shows the page only), and returns the colours
 * ("#rrggbb") at the given points.
 */
export function displayShot(app: AppSession, name: string, points: Array<[number, number]> = []): string[] {
  mkdirSync(artifactsDir, { recursive: true })
  const out = execFileSync(
    path.join(repoRoot, 'build/bin/weft-screen-shot'),
    [path.join(artifactsDir, `${name}.png`), ...points.map(([x, y]) => `${x},${y}`)],
    { env: { ...process.env, DISPLAY: app.display } },
  )
  return out.toString().split('\n').filter(Boolean)
}

/**
 * Drags files from another window onto the app with the real pointer, as from a file manager: our drag
 * source offers them at the screen's top-left corner, and the pointer moves in steps to `to` and lets
 * go there once the window has seen the drag arrive. Answers the source, which the caller ends when done.
 */
export async function dragFilesOnto(app: AppSession, files: string[], to: [number, number]): Promise<ChildProcess> {
  const env = { ...process.env, DISPLAY: app.display }
  const source = spawn(path.join(repoRoot, 'build/bin/weft-drag-source'), ['0', '0', ...files], {
    stdio: ['ignore', 'pipe', 'inherit'],
    env,
  })
  await new Promise<void>((resolve, reject) => {
    source.stdout!.on('data', (d) => String(d).includes('ready') && resolve())
    source.once('exit', (code) => reject(new Error(`drag source ended with ${code}`)))
  })
  // Where the window last saw the drag: the framework reports each motion over it to the page.
  await app.driver.executeAsyncScript(`const done = arguments[arguments.length - 1]
    window.__e2eDragAt = null
    if (window.__e2eDragWatched) return done()
    window.__e2eDragWatched = true
    window.__WEFT__.event.listen('weft://drag-over', (e) => (window.__e2eDragAt = e.payload.position)).then(() => done())`)
  const x = (...args: string[]) => execFileSync('xdotool', args, { env })
  const began = lineFrom(source, /^dragging$/)
  x('mousemove', '80', '80')
  x('mousedown', '1')
  x('mousemove', '120', '120')
  // The source starts the drag on that motion; the pointer leaves it only after, or it never would.
  await began
  const [tx, ty] = to
  for (const [px, py] of [[tx * 0.4, ty * 0.4], [tx * 0.75, ty * 0.75], [tx - 20, ty - 20], to])
    x('mousemove', String(Math.round(px)), String(Math.round(py)))
  // Let go only over the window's own idea of where the drag is: released earlier, it drops elsewhere.
  // The source sends a new position only once the window has answered the one before, and a move
  // made meanwhile is not sent at all (on a loaded machine, often the last one): the pointer rests at
  // the target, moving a pixel aside and back as a hand does, until the window has the target.
  let seen: unknown = null
  let waited = 0
  try {
    await app.driver.wait(async () => {
      if (waited++ > 0) x('mousemove', String(tx + 1), String(ty), 'mousemove', String(tx), String(ty))
      seen = await app.driver.executeScript('return window.__e2eDragAt')
      const at = seen as { x: number; y: number } | null
      return !!at && at.x === tx && at.y === ty
    }, PATIENT)
  } catch (error) {
    // A drag left hanging holds the pointer, and every later click of the run would miss the page.
    x('mouseup', '1')
    source.kill()
    throw new Error(`the window never saw the drag at ${tx},${ty} (last seen at ${JSON.stringify(seen)}): ${(error as Error).message}`)
  }
  x('mouseup', '1')
  return source
}

/**
 * A second start of the app with these arguments, as the desktop does for a zelvo:// link: it finds
 * the running one through the same runtime folder and hands its arguments over. Resolves with its
 * exit code, or null when it had to be killed after 30 s.
 */
export function secondStart(app: AppSession, args: string[], env: Record<string, string> = {}): Promise<number | null> {
  const child = spawn(appBinary(), args, {
    env: {
      ...process.env,
      DISPLAY: app.display,
      WAYLAND_DISPLAY: '',
      XDG_RUNTIME_DIR: app.runtimeDir,
      XDG_DATA_HOME: app.dataHome,
      ...env,
    },
    stdio: 'ignore',
  })
  return new Promise((resolve) => {
    const timer = setTimeout(() => (child.kill('SIGKILL'), resolve(null)), PATIENT)
    child.once('exit', (code) => (clearTimeout(timer), resolve(code)))
  })
}

/** The first line of a process's output that matches, waiting at most `timeoutMs`. */
export function lineFrom(proc: ChildProcess, match: RegExp, timeoutMs = PATIENT): Promise<string> {
  return new Promise((resolve, reject) => {
    let out = ''
    const timer = setTimeout(() => reject(new Error(`no line matching ${match} in: ${out}`)), timeoutMs)
    proc.stdout!.on('data', (d) => {
      out += d
      const line = out.split('\n').find((l) => match.test(l))
      if (line) {
        clearTimeout(timer)
        resolve(line)
      }
    })
  })
}
