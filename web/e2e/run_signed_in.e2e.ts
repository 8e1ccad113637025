// Starting Korth again keeps the user signed in, in the real window. Through scripts/run's own start
// (scripts/with-stand-ins, scripts/with-desktop): the maker stand-ins listen before Korth starts and
// keep their signing key across runs, so a restart lands in the signed-in app; "Check now" of a plain
// build asks the release stand-in; without a desktop session bus (or a sound card), sounds and
// notifications print no warning. With the account service coming up only after the app: the login screen says it cannot be
// reached, and the app signs in by itself once it answers, without the browser.
import { chmodSync, mkdirSync, rmSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { By, until, type WebDriver, type WebElement } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startAccountServer, type AccountServer } from '../../standin/maker-services/src/account/account_server'
import { answers as listening } from '../../standin/maker-services/src/fixed_port'
import { STAND_IN_PORTS, standInOrigin } from '../../standin/maker-services/src/ports'
import { type AppSession, freePort, lastingFolders, launchApp, PATIENT, repoRoot, sendX } from './harness'
import { painted } from './session_driving'

const IDENTIFIER = 'io.kor.desktop'
const signedIn = '[data-component="app-frame"]'

describe('starting again, signed in', () => {
  const { home, xdg } = lastingFolders('korth-run-signed-in-')
  // Where scripts/with-stand-ins keeps the stand-ins' state (their signing key) for this profile.
  const state = path.join(home, 'state')
  const accountState = path.join(state, 'korth-stand-ins', 'account.json')
  let env: Record<string, string>
  let app: AppSession | undefined
  let account: AccountServer | undefined

  beforeAll(async () => {
    // An earlier run signed in: the account stand-in of that run issued the pair the app kept.
    const earlier = await startAccountServer({ stateFile: accountState })
    const claims = { iss: standInOrigin('account'), type: 'user', properties: { id: 'e2e-user', email: 'e2e@example.com' } }
    const pair = { access: await earlier.signAccess(claims), refresh: earlier.issueRefresh() }
    await earlier.close()
    const authFile = path.join(xdg.XDG_DATA_HOME, IDENTIFIER, 'auth.dat')
    mkdirSync(path.dirname(authFile), { recursive: true, mode: 0o700 })
    writeFileSync(authFile, JSON.stringify({ zelvo_auth_tokens: JSON.stringify(pair) }), { mode: 0o600 })
    env = { ...xdg, XDG_STATE_HOME: state, ZELVO_PORT: String(await freePort()), DBUS_SESSION_BUS_ADDRESS: '' }
  })
  afterAll(async () => {
    await app?.close()
    await account?.close()
    rmSync(home, { recursive: true, force: true })
  })

  async function startedAt(driver: WebDriver) {
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
  }

  it('through scripts/run: the stand-ins listen first, and the restart lands in the signed-in app', async () => {
    for (const port of Object.values(STAND_IN_PORTS)) expect(await listening(port), `port ${port} is taken before the start`).toBe(false)
    // scripts/run's start after its setup and build, as it runs Korth there.
    const start = path.join(home, 'run-korth')
    const [standIns, desktop, korth] = ['scripts/with-stand-ins', 'scripts/with-desktop', 'build/bin/korth'].map((p) =>
      JSON.stringify(path.join(repoRoot, p)),
    )
    writeFileSync(start, `#!/bin/sh\nexec ${standIns} ${desktop} ${korth} "$@"\n`)
    chmodSync(start, 0o755)
    app = await launchApp({ binary: start, env })
    const { driver } = app
    await startedAt(driver)
    await driver.wait(until.elementLocated(By.css(signedIn)), 45_000, 'the restart did not land signed in')
    expect(await driver.findElements(By.css('[data-component="login-screen"]'))).toHaveLength(0)
    expect(app.log()).toContain('release server stand-in: http://127.0.0.1:')
    await painted(driver)
    await app.screenshot('run-restart-signed-in')
  })

  it('asks the release stand-in when "Check now" is pressed in a plain build', async () => {
    const { driver } = app!
    sendX(app!, 'key', 'ctrl+comma')
    const check = await driver.wait(until.elementLocated(By.css('[data-action="check-updates"]')), PATIENT)
    await pointerClick(app!, check)
    // "Up to date" comes only from a check that reached a release server; a failed one says so.
    const toasts = () =>
      driver.executeScript<string[]>(`return [...document.querySelectorAll('[data-component="toast"]')].map((t) => t.textContent)`)
    await driver.wait(async () => (await toasts()).some((t) => /mới nhất|Không kiểm tra được/.test(t)), PATIENT, 'no answer to "Check now"')
    expect((await toasts()).join('\n')).toContain('Bạn đang dùng bản mới nhất')
    await painted(driver)
    await app!.screenshot('check-now-release-stand-in')
  })

  it('prints no warning at sounds and notifications without a desktop session bus or a sound card', async () => {
    const { driver } = app!
    await driver.executeScript(`
      window.__played = []
      const play = HTMLMediaElement.prototype.play
      HTMLMediaElement.prototype.play = function () {
        const record = { playing: false }
        window.__played.push(record)
        this.addEventListener('playing', () => (record.playing = true))
        return play.call(this)
      }`)
    const playing = () => driver.executeScript<number>('return window.__played.filter((p) => p.playing).length')
    // Two previews of the errors sound (clips shipped as files, so each plays through a media player
    // of its own), as the sound of a finished turn plays, and a notification.
    await pointerClick(app!, await driver.findElement(By.css('[data-setting="sounds.errors"] [data-slot="select-select-trigger"]')))
    for (const [option, count] of [
      ['Yup 01', 1],
      ['Yup 03', 2],
    ] as const) {
      const row = (await driver.wait(async () => {
        for (const e of await driver.findElements(By.css('[role="option"]'))) if ((await e.getText()).includes(option)) return e
        return false
      }, PATIENT)) as WebElement
      await pointerMove(app!, row)
      await driver.wait(async () => (await playing()) >= count, PATIENT, `the preview of ${option} never played`)
    }
    await painted(driver)
    await app!.screenshot('sounds-without-session-bus')
    sendX(app!, 'key', 'Escape')
    // Whatever the host prints about a notification it prints before it answers the page: posted (an
    // id), or refused (an error event).
    await driver.executeAsyncScript(`const done = arguments[arguments.length - 1]
      const notification = new Notification('Korth', { body: 'Phiên làm việc đã xong' })
      notification.onerror = () => done()
      const answered = () => (notification._id !== null ? done() : setTimeout(answered, 50))
      answered()`)
    const warnings = app!
      .log()
      .split('\n')
      // ALSA and OpenAL print theirs where the machine has no sound card.
      .filter((line) => /WARNING|CRITICAL|D-Bus|WebVTT|fakevideosink|not found|ALSA lib|AL lib|playback device/.test(line))
    expect(warnings).toEqual([])
  })

  it('signs in by itself once an account service that was down at the start answers', async () => {
    await app?.close()
    // The stand-ins started for Korth ended with it.
    for (const port of Object.values(STAND_IN_PORTS)) {
      let open = true
      for (const deadline = Date.now() + PATIENT; open && Date.now() < deadline;) open = await listening(port)
      expect(open, `a stand-in still listens on ${port} after Korth ended`).toBe(false)
    }
    app = await launchApp({ env })
    const { driver } = app
    await startedAt(driver)
    const notice = await driver.wait(until.elementLocated(By.css('[data-component="login-screen"] [data-slot="login-notice"]')), 45_000)
    expect(await notice.getText()).toContain('Korth sẽ tự thử lại')
    await painted(driver)
    await app.screenshot('sign-in-waiting-for-account-service')

    // The account service comes up, with the key it signed the kept pair with; nothing is pressed.
    account = await startAccountServer({ port: STAND_IN_PORTS.account, stateFile: accountState })
    await driver.wait(until.elementLocated(By.css(signedIn)), 60_000, 'the app never tried the kept sign-in again')
    await painted(driver)
    await app.screenshot('sign-in-retried')
  })
})

/** Moves the real pointer to the middle of the element (the window fills the screen at its origin). */
async function pointerMove(app: AppSession, element: WebElement, ...then: string[]) {
  await app.driver.executeScript(`arguments[0].scrollIntoView({ block: 'nearest' })`, element)
  const { x, y, width, height } = await element.getRect()
  sendX(app, 'mousemove', String(Math.round(x + width / 2)), String(Math.round(y + height / 2)), ...then)
}
const pointerClick = (app: AppSession, element: WebElement) => pointerMove(app, element, 'click', '1')
