// Sign-in that cannot go on, in the real window: the account service is down at start (the login
// screen says so and the stored pair stays), no browser can be opened (a toast with the address),
// a link from an earlier press of "Đăng nhập" comes back (a toast saying it expired), and the latest
// press's link comes back while the service is still down (the login screen says it did not complete).
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { By, until, type WebDriver } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startAccountServer } from '../../standin/maker-services/src/account/account_server'
import { type AppSession, freePort, lastingFolders, launchApp, PATIENT, secondStart } from './harness'
import { painted } from './session_driving'

const systemDataDirs = () => (process.env.XDG_DATA_DIRS || '/usr/local/share:/usr/share').split(':').filter(Boolean)

/**
 * Stand-ins for the data folders `dirs` holding everything of theirs but the desktop entries (themes,
 * icons, schemas and the type database stay as they are); answers them as an XDG_DATA_DIRS value.
 */
function withoutDesktopEntries(into: string, dirs: string[]): string {
  return dirs
    .map((dir, i) => {
      const mirror = path.join(into, String(i))
      mkdirSync(mirror, { recursive: true })
      if (existsSync(dir)) {
        for (const name of readdirSync(dir)) if (name !== 'applications') symlinkSync(path.join(dir, name), path.join(mirror, name))
      }
      return mirror
    })
    .join(':')
}

const toastTexts = (driver: WebDriver) =>
  driver.executeScript<string[]>('return [...document.querySelectorAll(\'[data-component="toast"]\')].map((t) => t.textContent)')

describe('sign-in that cannot go on', () => {
  const { home, xdg } = lastingFolders('korth-sign-in-failures-')
  const browserStarts = path.join(home, 'browser-starts')
  const authFile = path.join(xdg.XDG_DATA_HOME, 'io.kor.desktop', 'auth.dat')
  let stored: string
  let env: Record<string, string>
  let app: AppSession
  let expiredState = ''

  beforeAll(async () => {
    // A pair that only an account service could tell good or bad, and none answers on the sign-in address.
    const account = await startAccountServer()
    stored = JSON.stringify({
      access: await account.signAccess({ type: 'user', properties: { id: 'e2e-user' } }),
      refresh: account.issueRefresh(),
    })
    await account.close()
    mkdirSync(path.dirname(authFile), { recursive: true, mode: 0o700 })
    writeFileSync(authFile, JSON.stringify({ zelvo_auth_tokens: stored }), { mode: 0o600 })
    // No browser can be opened, whatever the machine has installed: the app sees the machine's data
    // folders without their desktop entries, so no program handles web links for it. A browser
    // installed as a package would be (here one the test lays out itself) must never be started.
    const installed = path.join(home, 'installed', 'share')
    mkdirSync(path.join(installed, 'applications'), { recursive: true })
    const browser = path.join(home, 'installed', 'browser')
    writeFileSync(browser, `#!/bin/sh\necho "$@" >> ${JSON.stringify(browserStarts)}\n`, { mode: 0o755 })
    writeFileSync(
      path.join(installed, 'applications', 'e2e-browser.desktop'),
      `[Desktop Entry]\nType=Application\nName=Browser\nExec=${browser} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n`,
    )
    writeFileSync(
      path.join(installed, 'applications', 'mimeinfo.cache'),
      '[MIME Cache]\nx-scheme-handler/http=e2e-browser.desktop;\nx-scheme-handler/https=e2e-browser.desktop;\ntext/html=e2e-browser.desktop;\n',
    )
    const dataDirs = withoutDesktopEntries(path.join(home, 'data-dirs'), [installed, ...systemDataDirs()])
    env = { ...xdg, XDG_DATA_DIRS: dataDirs, ZELVO_PORT: String(await freePort()), DBUS_SESSION_BUS_ADDRESS: '' }
    app = await launchApp({ env })
  })
  afterAll(async () => {
    await app?.close()
    rmSync(home, { recursive: true, force: true })
  })

  it('says on the login screen that the account service cannot be reached, and keeps the stored sign-in', async () => {
    const { driver } = app
    const notice = await driver.wait(until.elementLocated(By.css('[data-component="login-screen"] [data-slot="login-notice"]')), 45_000)
    expect(await notice.getText()).toContain('Không kết nối được với dịch vụ tài khoản')
    expect(JSON.parse(readFileSync(authFile, 'utf8')).zelvo_auth_tokens).toBe(stored)
    await painted(driver)
    await app.screenshot('sign-in-unreachable')
  })

  it('shows the sign-in address when no browser opens, and says when an older link comes back', async () => {
    const { driver } = app
    const login = await driver.findElement(By.css('[data-component="login-screen"] [data-slot="login-button"]'))
    await login.click()
    await driver.wait(async () => (await toastTexts(driver)).length === 1, PATIENT, 'no toast after pressing Đăng nhập')
    const [first] = await toastTexts(driver)
    expect(first).toContain('Không mở được trình duyệt')
    expect(first.split('/authorize?'), 'the address is shown once').toHaveLength(2)
    const address = first.match(/http:\/\/127\.0\.0\.1:\d+\/authorize\?\S+/)?.[0]
    expect(address, `no sign-in address in: ${first}`).toBeDefined()
    expect(new URL(address!).searchParams.get('redirect_uri')).toBe('zelvo://auth/callback')
    expect(existsSync(browserStarts), 'an installed browser was started').toBe(false)
    await painted(driver)
    await app.screenshot('sign-in-no-browser')

    // A second press replaces the pending sign-in; the first page's link then no longer signs in.
    await login.click()
    await driver.wait(async () => (await toastTexts(driver)).length === 2, PATIENT, 'no toast after the second press')
    expiredState = new URL(address!).searchParams.get('state')!
    expect(await secondStart(app, [`zelvo://auth/callback?code=from-first-page&state=${encodeURIComponent(expiredState)}`], env)).toBe(0)
    await driver.wait(
      async () => (await toastTexts(driver)).some((t) => t.includes('Liên kết đăng nhập đã hết hạn')),
      PATIENT,
      'the link of the first press failed without a word',
    )
    // The service is still down: the login screen still says so.
    expect(await driver.findElements(By.css('[data-slot="login-notice"]'))).toHaveLength(1)
    await painted(driver)
    await app.screenshot('sign-in-link-expired')
  })

  it('says the sign-in did not complete when the latest link comes back and the service is still down', async () => {
    const { driver } = app
    const addresses = (await toastTexts(driver)).flatMap((t) => t.match(/http:\/\/127\.0\.0\.1:\d+\/authorize\?\S+/g) ?? [])
    const latest = addresses.map((a) => new URL(a).searchParams.get('state')!).find((state) => state !== expiredState)
    expect(latest, 'no address of the second press').toBeDefined()
    expect(await secondStart(app, [`zelvo://auth/callback?code=from-latest-page&state=${encodeURIComponent(latest!)}`], env)).toBe(0)
    // The notice is drawn again when the answer comes: until then there may be none.
    const notice = () =>
      driver
        .findElement(By.css('[data-component="login-screen"] [data-slot="login-notice"]'))
        .getText()
        .catch(() => '')
    await driver.wait(async () => (await notice()).includes('việc đăng nhập chưa hoàn tất'), PATIENT, 'the notice never said so')
    expect(await notice()).not.toContain('vẫn được giữ')
    // The pair stored before is no part of this sign-in: it stays (protected by now), to be tried again.
    expect(JSON.parse(readFileSync(authFile, 'utf8')).zelvo_auth_tokens).toEqual(expect.any(String))
    await painted(driver)
    await app.screenshot('sign-in-not-completed')
  })
})
