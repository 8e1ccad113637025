// The framework's stock services seen from the page in the real window: the page API members, the
// access rules, the store across a restart, HTTP streaming with cancel, notifications, window state.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process'
import { existsSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs'
import { createServer, type Server, type ServerResponse } from 'node:http'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import {
  type AppSession,
  freePort,
  invokeInPage,
  lastingFolders,
  launchApp,
  lineFrom,
  PATIENT,
  processEnded,
  repoRoot,
  waitFor,
} from './harness'

const identifier = 'io.kor.desktop'
const startLink = 'zelvo://auth/callback?code=abc&state=xyz'
const notifyd = path.join(repoRoot, 'build/bin/weft-fake-notifyd')
// How long a step that ends, saves or starts the program may take on a machine loaded far beyond its
// cores; waits end as soon as what they check holds, so only a failure waits this long.
const SLOW_MACHINE_MS = 90_000

describe('stock services', () => {
  let app: AppSession | undefined
  let dbus: ChildProcess
  let daemon: ChildProcess
  let busAddress: string
  let http: Server
  let httpPort: number
  let heldOpen: ServerResponse | undefined
  const { home, xdg } = lastingFolders('korth-services-')

  const launch = async () => {
    app = await launchApp({
      env: { ...xdg, DBUS_SESSION_BUS_ADDRESS: busAddress, ZELVO_PORT: String(await freePort()) },
      args: [startLink],
    })
    await app.driver.wait(async () => (await app!.driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
    return app
  }
  // Ends the app through the process service, as the page's restart does before starting it again,
  // and waits until `saved` holds: the exit sequence has written what the test then reads.
  const exitApp = async (saved: () => boolean) => {
    // The app may end before the script's answer arrives.
    await app!.driver.executeScript("window.__WEFT__.core.invoke('plugin:process|exit', { code: 0 })").catch(() => undefined)
    expect(await waitFor(saved, SLOW_MACHINE_MS), 'the exit sequence never saved the state').toBe(true)
    await app!.close()
    app = undefined
  }

  beforeAll(async () => {
    dbus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address'], { stdio: ['ignore', 'pipe', 'inherit'] })
    busAddress = (await lineFrom(dbus, /^unix:/)).trim()
    daemon = spawn(notifyd, [], { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: busAddress } })
    await lineFrom(daemon, /^ready/)
    http = createServer((req, res) => {
      if (req.url === '/stream') {
        res.writeHead(200, { 'content-type': 'text/plain' })
        res.write('first chunk')
        heldOpen = res // the rest never comes: the page cancels
      } else {
        res.writeHead(200, { 'content-type': 'text/plain' }).end('hello')
      }
    })
    httpPort = await new Promise<number>((r) => http.listen(0, '127.0.0.1', () => r((http.address() as { port: number }).port)))
    await launch()
  }, 60_000)

  afterAll(async () => {
    await app?.close()
    heldOpen?.destroy()
    http?.close()
    daemon?.kill()
    dbus?.kill()
    rmSync(home, { recursive: true, force: true })
  })

  it('gives the page every service member and the desktop Notification', async () => {
    const keys = await app!.driver.executeScript<string[]>('return Object.keys(window.__WEFT__)')
    expect(keys).toEqual(
      expect.arrayContaining([
        'clipboardManager',
        'deepLink',
        'dialog',
        'http',
        'notification',
        'opener',
        'os',
        'process',
        'shell',
        'store',
        'updater',
        'windowState',
      ]),
    )
    expect(
      await app!.driver.executeScript('return [window.__WEFT__.os.type(), window.__WEFT__.os.family(), window.__WEFT__.os.exeExtension()]'),
    ).toEqual(['linux', 'unix', ''])
    expect(await invokeInPage(app!.driver, 'plugin:deep-link|get_current')).toEqual({ ok: true, value: [startLink] })
    // Members are read-only.
    expect(
      await app!.driver.executeScript("'use strict'; try { window.__WEFT__.store = 1; return 'changed' } catch (e) { return 'kept' }"),
    ).toBe('kept')
  })

  it('enforces the grants and the URL scopes', async () => {
    const d = app!.driver
    expect(await invokeInPage(d, 'plugin:window|set_theme', { value: 'dark' })).toEqual({
      ok: false,
      error: 'Command plugin:window|set_theme not allowed by ACL',
    })
    expect(await invokeInPage(d, 'plugin:clipboard-manager|read_text')).toEqual({
      ok: false,
      error: 'Command plugin:clipboard-manager|read_text not allowed by ACL',
    })
    expect(
      await invokeInPage(d, 'plugin:http|fetch', { clientConfig: { method: 'GET', url: 'file:///etc/passwd', headers: [], data: null } }),
    ).toEqual({ ok: false, error: 'url not allowed on the configured scope: file:///etc/passwd' })
    const shell = await invokeInPage(d, 'plugin:shell|open', { path: '/usr/bin/xterm' })
    expect(shell.ok).toBe(false)
    const opener = await invokeInPage(d, 'plugin:opener|open_url', { url: 'file:///etc/passwd' })
    expect(opener).toMatchObject({ ok: false, error: expect.stringMatching(/^Not allowed to open url file:\/\/\/etc\/passwd/) })
  })

  it('streams an HTTP body through the host and cancels it mid-body', async () => {
    const result = await app!.driver.executeAsyncScript<{ status: number; first: string; after: unknown }>(
      `const done = arguments[arguments.length - 1]
       const http = window.__WEFT__.http
       ;(async () => {
         const rid = await http.fetch({ method: 'GET', url: arguments[0], headers: [], data: null })
         const head = await http.fetchSend(rid)
         const chunk = await http.fetchReadBody(head.rid)
         const pending = http.fetchReadBody(head.rid).then(() => 'read on', (e) => e)
         await http.fetchCancel(head.rid)
         done({ status: head.status, first: atob(chunk.data), after: await pending })
       })().catch((e) => done({ error: String(e) }))`,
      `http://127.0.0.1:${httpPort}/stream`,
    )
    expect(result).toEqual({ status: 200, first: 'first chunk', after: 'Request cancelled' })
  })

  it('posts notifications to the desktop notification service', async () => {
    const seen = lineFrom(daemon, /Build finished\|All tests passed/)
    await app!.driver.executeScript("new Notification('Build finished', { body: 'All tests passed' })")
    expect(await seen).toMatch(/^notify \d+ Build finished\|All tests passed$/)

    // The stand-in clicks notifications whose title ends in "[click]": the page's onclick runs.
    await app!.driver.executeScript(
      "const n = new Notification('Session done [click]'); n.onclick = () => { window.__clickedNotification = true }",
    )
    await app!.driver.wait(() => app!.driver.executeScript<boolean>('return window.__clickedNotification === true'), PATIENT)
  })

  it("gives the desktop the notification icon the page names, from the app's own content", async () => {
    // The page names its icon as desktop_notify.ts does: the own-content copy of the 96 x 96 px favicon.
    const shown = lineFrom(daemon, /Session done\|Turn finished/)
    const icon = lineFrom(daemon, /^icon \d+ /)
    await app!.driver.executeScript(
      "new Notification('Session done', { body: 'Turn finished', icon: new URL('/favicon-96x96.png', location.href).href })",
    )
    const id = (await shown).split(' ')[1]
    expect(await icon).toBe(`icon ${id} image-data 96x96`)
  })

  it(
    'keeps store values and the window size across a restart',
    async () => {
      const d = app!.driver
      await d.executeAsyncScript(`const done = arguments[arguments.length - 1]
      window.__WEFT__.store.load('e2e.dat').then((s) => s.set('answer', { value: 42 })).then(done, done)`)
      await d.manage().window().setRect({ width: 1000, height: 700 })
      await d.wait(async () => {
        const { width, height } = await d.manage().window().getRect()
        return width === 1000 && height === 700
      }, SLOW_MACHINE_MS)
      const file = path.join(xdg.XDG_DATA_HOME, identifier, 'e2e.dat')
      const windowState = path.join(xdg.XDG_CONFIG_HOME, identifier, '.window-state.json')
      await exitApp(() => existsSync(file) && existsSync(windowState))

      expect(JSON.parse(readFileSync(file, 'utf8'))).toEqual({ answer: { value: 42 } })
      expect(statSync(file).mode & 0o777).toBe(0o600)

      const again = await launch()
      const value = await again.driver.executeAsyncScript(`const done = arguments[arguments.length - 1]
      window.__WEFT__.store.load('e2e.dat').then((s) => s.get('answer')).then(done, done)`)
      expect(value).toEqual({ value: 42 })
      const rect = await again.driver.manage().window().getRect()
      expect([rect.width, rect.height]).toEqual([1000, 700])
    },
    3 * SLOW_MACHINE_MS,
  )

  // Last: after the restart the WebDriver session is gone, so the new process is observed from outside.
  it(
    'restarts through the normal exit sequence and comes back',
    async () => {
      const d = app!.driver
      const display = app!.display
      const korthWindowPid = () => {
        try {
          const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Korth$'], {
            env: { ...process.env, DISPLAY: display },
          })
          const id = ids.toString().trim().split('\n')[0]
          return execFileSync('xdotool', ['getwindowpid', id], { env: { ...process.env, DISPLAY: display } })
            .toString()
            .trim()
        } catch {
          return ''
        }
      }
      // exec keeps the pid; the restarted program starts web engine helper processes of its own, and the
      // old program's helpers, still ending, stay its children until collected.
      const children = (p: string) => {
        try {
          return readdirSync(`/proc/${p}/task`).flatMap((t) =>
            readFileSync(`/proc/${p}/task/${t}/children`, 'utf8').trim().split(/\s+/).filter(Boolean),
          )
        } catch {
          return []
        }
      }
      const helpers = (p: string) => children(p).filter((child) => !processEnded(Number(child)))
      const pid = korthWindowPid()
      expect(pid).not.toBe('')
      const oldHelpers = helpers(pid)
      expect(oldHelpers.length).toBeGreaterThan(0)
      await d.executeAsyncScript(`const done = arguments[arguments.length - 1]
      window.__WEFT__.store.load('restart.dat').then((s) => s.set('kept', true)).then(done, done)`)
      await d.executeScript("window.__WEFT__.core.invoke('plugin:process|restart')").catch(() => undefined)

      // The exit sequence saved the store; the same process then runs the program again (exec keeps the pid).
      const file = path.join(xdg.XDG_DATA_HOME, identifier, 'restart.dat')
      expect(await waitFor(() => existsSync(file), SLOW_MACHINE_MS), 'the exit sequence never saved the store').toBe(true)
      expect(JSON.parse(readFileSync(file, 'utf8'))).toEqual({ kept: true })
      // While the old program is still ending, its window is up and the engine may start a helper: only
      // when every helper is new is it the program run again.
      const restarted = () => {
        const now = helpers(pid)
        return korthWindowPid() === pid && now.length > 0 && now.every((h) => !oldHelpers.includes(h))
      }
      expect(await waitFor(restarted, SLOW_MACHINE_MS, 250), 'the program never came back in the same process').toBe(true)
      expect(readFileSync(`/proc/${pid}/comm`, 'utf8').trim()).toBe('korth')
      // The new program collects the old one's helpers as they end: none stays behind as a zombie.
      const leftovers = () => oldHelpers.filter((h) => children(pid).includes(h))
      expect(await waitFor(() => leftovers().length === 0, SLOW_MACHINE_MS, 250), `old helpers left: ${leftovers()}`).toBe(true)
    },
    3 * SLOW_MACHINE_MS,
  )
})
