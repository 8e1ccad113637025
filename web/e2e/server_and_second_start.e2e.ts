import { execFileSync, spawn } from 'node:child_process'
import { mkdtempSync, readFileSync, realpathSync, rmSync } from 'node:fs'
import net from 'node:net'
import os from 'node:os'
import path from 'node:path'
import type { WebDriver } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { appBinary, type AppSession, freePort, invokeInPage, launchApp, PATIENT, repoRoot } from './harness'

// The host with the real zelvo-cli stand-in beside it: the server start, a second start carrying a
// deep link (by hand, without a display, and through the installed desktop entry), and the
// file-read command's allow-list. Korth starts in "/", as a desktop launcher starts it.
describe('local server and second start', () => {
  let app: AppSession
  let port: number
  const home = realpathSync(mkdtempSync(path.join(os.tmpdir(), 'korth-home-')))

  beforeAll(async () => {
    port = await freePort()
    app = await launchApp({ env: { ZELVO_PORT: String(port), HOME: home }, cwd: '/' })
  })
  afterAll(async () => {
    await app?.close()
    rmSync(home, { recursive: true, force: true })
  })

  /** Runs `start` and returns the deep links the page was handed meanwhile. */
  async function linksHandedOver(driver: WebDriver, start: () => Promise<number | null>): Promise<unknown[]> {
    await driver.executeAsyncScript(`const done = arguments[arguments.length - 1]
      window.__e2eLinks = []
      if (window.__e2eListening) return done()
      window.__e2eListening = true
      window.__WEFT__.event.listen('deep-link-cli', (e) => window.__e2eLinks.push(e.payload)).then(() => done())`)
    expect(await start()).toBe(0)
    await driver.wait(() => driver.executeScript<number>('return window.__e2eLinks.length'), PATIENT)
    // A start after it hands over a link of its own: the running Korth takes hand-overs one after
    // another, so a duplicate of the first would have come before this one.
    const marker = `zelvo://e2e/handed-over-after-${++handOvers}`
    expect(await exitCode(appBinary(), [marker], { ...sessionEnv(), DISPLAY: app.display })).toBe(0)
    await driver.wait(() => driver.executeScript<boolean>('return window.__e2eLinks.includes(arguments[0])', marker), PATIENT)
    const links = await driver.executeScript<unknown[]>('return window.__e2eLinks')
    return links.filter((link) => link !== marker)
  }
  let handOvers = 0

  /** Starts a program and resolves with its exit code. */
  function exitCode(program: string, args: string[], env: NodeJS.ProcessEnv): Promise<number | null> {
    const child = spawn(program, args, { env, stdio: 'ignore' })
    return new Promise((resolve) => child.once('exit', resolve))
  }

  // What a second start on the same desktop session shares with the running Korth.
  const sessionEnv = (): NodeJS.ProcessEnv => ({ ...process.env, XDG_RUNTIME_DIR: app.runtimeDir, XDG_DATA_HOME: app.dataHome })

  it('starts the server and tells the page it is ready', async () => {
    const { driver } = app
    await driver.wait(() => driver.executeScript<boolean>('return window.__ZELVO__?.serverReady === true'), PATIENT)
    expect(await invokeInPage(driver, 'ensure_server_started')).toEqual({ ok: true, value: null })
    expect(app.log()).toMatch(/Server ready after [0-9.]+(ms|s)\n/)
    await app.screenshot('server-ready')
  })

  it('starts the server in the home folder, not in the root folder it was started from', async () => {
    const answer = await app.driver.executeAsyncScript<{ directory?: string; error?: string }>(
      `const done = arguments[arguments.length - 1]
       fetch('http://127.0.0.1:' + window.__ZELVO__.port + '/path').then((r) => r.json()).then(done, (e) => done({ error: String(e) }))`,
    )
    expect(answer).toMatchObject({ directory: home })
  })

  it("hands a second start's deep link to the page exactly once", async () => {
    const link = 'zelvo://auth/callback?code=x&state=y'
    const links = await linksHandedOver(app.driver, () =>
      exitCode(appBinary(), [link, 'not-a-link', 'ZELVO://upper'], { ...sessionEnv(), DISPLAY: app.display }),
    )
    expect(links).toEqual([link])
  })

  it('hands the link over from a second start that has no display at all', async () => {
    const link = 'zelvo://auth/callback?code=no-display&state=y'
    const env = sessionEnv()
    delete env.DISPLAY
    delete env.WAYLAND_DISPLAY
    expect(await linksHandedOver(app.driver, () => exitCode(appBinary(), [link], env))).toEqual([link])
  })

  it('takes a zelvo:// link from xdg-open through the installed desktop entry', async () => {
    const desktop = mkdtempSync(path.join(os.tmpdir(), 'korth-desktop-'))
    try {
      const env: NodeJS.ProcessEnv = {
        ...sessionEnv(),
        DISPLAY: app.display,
        HOME: desktop,
        XDG_DATA_HOME: path.join(desktop, 'data'),
        XDG_CONFIG_HOME: path.join(desktop, 'config'),
        XDG_CURRENT_DESKTOP: 'X-Generic', // xdg-open's own way, not a desktop environment's
      }
      for (const name of ['DESKTOP_SESSION', 'KDE_FULL_SESSION', 'GNOME_DESKTOP_SESSION_ID', 'BROWSER']) delete env[name]
      execFileSync(path.join(repoRoot, 'scripts/install-desktop-entry'), { env, stdio: 'pipe' })
      const entry = path.join(desktop, 'data/applications/korth.desktop')
      execFileSync('desktop-file-validate', ['--no-hints', entry])
      expect(readFileSync(entry, 'utf8')).toMatch(/^Icon=korth$/m)
      const icon = readFileSync(path.join(desktop, 'data/icons/hicolor/48x48/apps/korth.png'))
      expect([icon.subarray(1, 4).toString(), icon.readUInt32BE(16), icon.readUInt32BE(20)]).toEqual(['PNG', 48, 48])

      const link = 'zelvo://auth/callback?code=from-xdg-open&state=y'
      // The entry runs the build's own program: the session's XDG_RUNTIME_DIR leads it to this Korth.
      const links = await linksHandedOver(app.driver, () => exitCode('xdg-open', [link], { ...env, XDG_RUNTIME_DIR: app.runtimeDir }))
      expect(links).toEqual([link])
      await app.screenshot('deep-link-from-xdg-open')
    } finally {
      rmSync(desktop, { recursive: true, force: true })
    }
  })

  it('refuses to read a file the user never handed to the page', async () => {
    const answer = await invokeInPage(app.driver, 'read_file_as_base64', { path: '/etc/passwd' })
    expect(answer.ok).toBe(false)
    expect(String((answer as { error: unknown }).error)).toMatch(/^Failed to read file: \/etc\/passwd was not handed to the app/)
  })

  it('stops the server when the window closes', async () => {
    await app.driver.close().catch(() => {}) // the last window: the app exits
    const deadline = Date.now() + PATIENT
    // The server's own farewell line may come between the two.
    const stopped = /Received Exit\n(.*\n)*Killed server\n/
    while (!stopped.test(app.log()) && Date.now() < deadline) await delay(50)
    expect(app.log()).toMatch(stopped)
    expect(await listening(port)).toBe(false)
  })
})

function delay(ms: number) {
  return new Promise((r) => setTimeout(r, ms))
}

function listening(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1')
    socket.once('connect', () => (socket.destroy(), resolve(true)))
    socket.once('error', () => resolve(false))
  })
}
