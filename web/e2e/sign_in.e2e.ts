// Sign-in in the real window against the account stand-in, from a fresh profile: the login screen,
// the system browser (a stand-in that records the address), the zelvo:// link delivered by a second
// start, the signed-in shell with the server's sessions, and the sign-in kept across a restart. The
// tokens are sealed with a key from a real keyring on a private session bus; once that keyring is
// locked, a sign-in lasts for its run only and nothing reaches the file.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process'
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { By, until } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startAccountServer, type AccountServer } from '../../standin/maker-services/src/account/account_server'
import { startSiteServer, type SiteServer } from '../../standin/maker-services/src/site/site_server'
import { type AppSession, freePort, invokeInPage, launchApp, lineFrom, PATIENT, secondStart as startAgain, waitFor } from './harness'
import { clickToOpen, painted } from './session_driving'
import { ACCOUNT_PORT, SITE_PORT } from './signed_in'

function findFile(folder: string, name: string): string | undefined {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name)
    if (entry.isFile() && entry.name === name) return full
    if (entry.isDirectory()) {
      const found = findFile(full, name)
      if (found) return found
    }
  }
  return undefined
}

describe('sign-in', () => {
  let account: AccountServer
  let site: SiteServer
  let profile: string
  let port: number
  let app: AppSession | undefined
  let env: Record<string, string>
  let bus: ChildProcess | undefined
  const opened = () =>
    existsSync(path.join(profile, 'opened.txt')) ? readFileSync(path.join(profile, 'opened.txt'), 'utf8').split('\n').filter(Boolean) : []

  beforeAll(async () => {
    account = await startAccountServer({ port: ACCOUNT_PORT, user: { id: 'e2e-user', email: 'e2e@example.com' } })
    site = await startSiteServer({ port: SITE_PORT })
    port = await freePort()
    // One profile for both runs, so the second run finds what the first one stored.
    profile = mkdtempSync(path.join(os.tmpdir(), 'korth-sign-in-'))
    const dirs = { data: path.join(profile, 'data'), config: path.join(profile, 'config'), runtime: path.join(profile, 'run') }
    for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true, mode: 0o700 })
    // The system browser stand-in: the desktop's default handler of web links records the address.
    const browser = path.join(profile, 'browser.sh')
    writeFileSync(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${path.join(profile, 'opened.txt')}'\n`)
    chmodSync(browser, 0o755)
    mkdirSync(path.join(dirs.data, 'applications'), { recursive: true })
    writeFileSync(
      path.join(dirs.data, 'applications', 'e2e-browser.desktop'),
      `[Desktop Entry]\nType=Application\nName=Browser stand-in\nExec=${browser} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
    )
    writeFileSync(
      path.join(dirs.config, 'mimeapps.list'),
      '[Default Applications]\nx-scheme-handler/http=e2e-browser.desktop\nx-scheme-handler/https=e2e-browser.desktop\n',
    )
    // The desktop's secret service: a keyring of its own, unlocked with a throwaway password (an
    // empty one makes the daemon ask a prompter, which needs a display).
    bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address'], { stdio: ['ignore', 'pipe', 'inherit'] })
    const busAddress = (await lineFrom(bus, /^unix:/)).trim()
    mkdirSync(path.join(dirs.data, 'keyrings'), { recursive: true, mode: 0o700 })
    const keyring = spawn('gnome-keyring-daemon', ['--unlock', '--components=secrets'], {
      env: { ...process.env, HOME: profile, XDG_DATA_HOME: dirs.data, XDG_RUNTIME_DIR: dirs.runtime, DBUS_SESSION_BUS_ADDRESS: busAddress },
      stdio: ['pipe', 'ignore', 'inherit'],
    })
    keyring.stdin!.end('e2e-keyring')
    await new Promise((resolve) => keyring.once('exit', resolve))
    // The daemon claims its bus name a moment after answering; an earlier call would start a second,
    // locked one through bus activation.
    const hasOwner = () =>
      execFileSync(
        'dbus-send',
        [
          '--session',
          '--print-reply',
          '--dest=org.freedesktop.DBus',
          '/org/freedesktop/DBus',
          'org.freedesktop.DBus.NameHasOwner',
          'string:org.freedesktop.secrets',
        ],
        { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: busAddress } },
      ).toString()
    if (!(await waitFor(() => hasOwner().includes('boolean true'), PATIENT, 100)))
      throw new Error('the keyring daemon never took its bus name')
    env = {
      ZELVO_PORT: String(port),
      XDG_DATA_HOME: dirs.data,
      XDG_CONFIG_HOME: dirs.config,
      // The running instance's socket lives here, away from any other Korth on this machine.
      XDG_RUNTIME_DIR: dirs.runtime,
      DBUS_SESSION_BUS_ADDRESS: busAddress,
      // The server answers late, so the start-up screen is there to be seen before the login screen.
      ZELVO_TEST_LISTEN_DELAY_MS: '5000',
    }
  })

  afterAll(async () => {
    await app?.close()
    await account?.close()
    await site?.close()
    bus?.kill() // the keyring daemon leaves with its bus
    if (profile) rmSync(profile, { recursive: true, force: true })
  })

  /** What a browser does with the authorize page: the account service redirects to the app's link. */
  async function answerInBrowser(authorizeUrl: string): Promise<{ code: string; state: string }> {
    const answer = await fetch(authorizeUrl, { redirect: 'manual' })
    const back = new URL(answer.headers.get('location')!)
    return { code: back.searchParams.get('code')!, state: back.searchParams.get('state')! }
  }

  /** A second start of the app with one argument, as the desktop does for a zelvo:// link. */
  const secondStart = (link: string) => startAgain(app!, [link], env)

  async function find(css: string, timeout = PATIENT) {
    return app!.driver.wait(until.elementLocated(By.css(css)), timeout)
  }

  it('shows the start screen, then the login screen, and signs in through the browser and a deep link', async () => {
    app = await launchApp({ env })
    const { driver } = app
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
    // The start-up screen while the server is not answering yet, and no login screen before it.
    const gate = await find('[data-component="server-gate"]', PATIENT)
    expect(await gate.getText()).toContain('Starting server...')
    expect(await driver.findElements(By.css('[data-component="login-screen"]'))).toHaveLength(0)
    // The flow needs the host's server supervisor and its deep-link forwarding.
    const probe = await invokeInPage(driver, 'ensure_server_started')
    expect(probe, 'the host did not answer ensure_server_started').toMatchObject({ ok: true })
    const login = await find('[data-component="login-screen"] [data-slot="login-button"]')
    await driver.wait(until.elementIsVisible(login), PATIENT)
    expect(await login.getText()).toBe('Đăng nhập')
    await painted(driver)
    await app.screenshot('sign-in-login')

    await login.click()
    await driver.wait(() => opened().length > 0, PATIENT, 'the browser stand-in was never asked to open a page')
    const authorize = new URL(opened()[0])
    expect(`${authorize.origin}${authorize.pathname}`).toBe(`${account.issuer}/authorize`)
    expect(authorize.searchParams.get('redirect_uri')).toBe('zelvo://auth/callback')

    const { code, state } = await answerInBrowser(opened()[0])

    // A link whose state this app did not ask for is refused and nothing is exchanged.
    expect(await secondStart(`zelvo://auth/callback?code=${encodeURIComponent(code)}&state=not-${state}`)).toBe(0)
    // The page says so once it has weighed the link; an exchange would have been asked for before.
    await driver.wait(
      () =>
        driver.executeScript<boolean>(
          `return [...document.querySelectorAll('[data-component="toast"]')].some((t) => t.textContent.includes('Liên kết đăng nhập đã hết hạn'))`,
        ),
      PATIENT,
      'the page never refused the link of another sign-in',
    )
    expect(account.grants.code).toBe(0)
    await find('[data-component="login-screen"]')

    // Sessions on the server, to be listed by the sidebar once signed in.
    const directory = ((await (await fetch(`http://127.0.0.1:${port}/path`)).json()) as { directory: string }).directory
    for (const title of ['E2E first session', 'E2E second session']) {
      await fetch(`http://127.0.0.1:${port}/session`, {
        method: 'POST',
        headers: { 'content-type': 'application/json', 'x-quenra-directory': directory },
        body: JSON.stringify({ title }),
      })
    }

    expect(await secondStart(`zelvo://auth/callback?code=${encodeURIComponent(code)}&state=${encodeURIComponent(state)}`)).toBe(0)
    await find('[data-component="app-frame"]')
    expect(account.grants.code).toBe(1)
    // The tokens are kept in the app's store file, readable by this user only and sealed.
    const tokenFile = findFile(env.XDG_DATA_HOME, 'auth.dat')
    expect(tokenFile, 'auth.dat was not written').toBeDefined()
    expect(statSync(tokenFile!).mode & 0o077).toBe(0)
    const stored = JSON.parse(readFileSync(tokenFile!, 'utf8')) as Record<string, string>
    const tokens = await invokeInPage(driver, 'plugin:secret|unprotect', { value: stored.zelvo_auth_tokens })
    if (!tokens.ok) throw new Error(`the stored tokens could not be opened: ${String(tokens.error)}`)
    const pair = JSON.parse((tokens.value as { value: string }).value) as { access: string; refresh: string }
    const fileText = readFileSync(tokenFile!, 'utf8')
    for (const token of [pair.access, pair.refresh]) expect(fileText).not.toContain(token)
    expect(JSON.parse(stored.zelvo_auth_tokens)).toMatchObject({ v: 1, n: expect.any(String), c: expect.any(String) })
    expect(app.log()).not.toContain('No secret service')
    // The window is wide enough for the sidebar column; expand it to see the session rows. A real
    // click: WebDriver's synthetic one does not get through the tooltip around the button.
    await find('[data-slot="sidebar-column"] [aria-label="Expand sidebar"]')
    await clickToOpen(
      app,
      '[data-slot="sidebar-column"] [aria-label="Expand sidebar"]',
      `return document.querySelector('[data-slot="sidebar-column"]').style.width !== '48px'`,
      'the sidebar',
      PATIENT,
    )
    const rowTexts = () =>
      driver.executeScript<string[]>(
        'return [...document.querySelectorAll(\'[data-slot="sidebar-column"] [data-slot="sidebar-session"]\')].map((row) => row.textContent)',
      )
    await driver.wait(
      async () => {
        const texts = await rowTexts()
        return texts.some((t) => t.includes('E2E second session')) && texts.some((t) => t.includes('E2E first session'))
      },
      PATIENT,
      'the sidebar never listed the server sessions',
    )
    const shot = await app.screenshot('sign-in-shell')
    expect(statSync(shot).size).toBeGreaterThan(1000)
  })

  it('is still signed in after a restart', async () => {
    await app!.close()
    app = await launchApp({ env })
    await find('[data-component="app-frame"]', 45_000)
    expect(await app.driver.findElements(By.css('[data-component="login-screen"]'))).toHaveLength(0)
  })

  it('with the keyring locked, signs in for this run only, writes no token and says so', async () => {
    await app!.close()
    execFileSync(
      'dbus-send',
      [
        '--session',
        '--print-reply',
        '--dest=org.freedesktop.secrets',
        '/org/freedesktop/secrets',
        'org.freedesktop.Secret.Service.Lock',
        'array:objpath:/org/freedesktop/secrets/collection/login',
      ],
      { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: env.DBUS_SESSION_BUS_ADDRESS } },
    )
    app = await launchApp({ env })
    // The sealed tokens of the earlier runs cannot be opened now: the login screen, as after a sign-out.
    const login = await find('[data-component="login-screen"] [data-slot="login-button"]', 45_000)
    await app.driver.wait(until.elementIsVisible(login), PATIENT)
    const tokenFile = findFile(env.XDG_DATA_HOME, 'auth.dat')!
    const sealedBefore = JSON.parse(readFileSync(tokenFile, 'utf8')).zelvo_auth_tokens as string

    const before = opened().length
    await login.click()
    await app.driver.wait(() => opened().length > before, PATIENT, 'the browser stand-in was never asked to open a page')
    const { code, state } = await answerInBrowser(opened()[before])
    expect(await secondStart(`zelvo://auth/callback?code=${encodeURIComponent(code)}&state=${encodeURIComponent(state)}`)).toBe(0)
    await find('[data-component="app-frame"]')

    // Signed in, and the file holds neither the new tokens nor the sign-in challenge, sealed or not.
    const stored = JSON.parse(readFileSync(tokenFile, 'utf8')) as Record<string, unknown>
    expect(stored).not.toHaveProperty('zelvo_auth_tokens')
    expect(stored).not.toHaveProperty('zelvo_pkce_challenge')
    expect(readFileSync(tokenFile, 'utf8')).not.toContain(sealedBefore)
    expect(app.log()).toContain('sign-in tokens are kept in memory for this run only and nothing is written to disk')
    expect(app.log()).not.toContain('No secret service')
    await painted(app.driver)
    await app.screenshot('sign-in-locked-keyring')
  })
})
