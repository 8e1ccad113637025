// The shell's desktop pieces in the real window over the real host services: a toast, the error
// page's restart, and a storage write that outlives a restart. The pieces are built into a small
// script and injected into the running page.
import { execFileSync } from 'node:child_process'
import { readdirSync, readFileSync, rmSync } from 'node:fs'
import path from 'node:path'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { type AppSession, freePort, lastingFolders, launchApp, PATIENT, waitFor } from './harness'
import { painted } from './session_driving'
import { buildProbe } from './shell_probe/build_probe'

const identifier = 'io.kor.desktop'
/** The pid of the Korth window and its web engine helpers; a restart keeps the pid and makes new helpers. */
function processes(display: string) {
  const env = { ...process.env, DISPLAY: display }
  try {
    const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Korth$'], { env }).toString().trim().split('\n')[0]
    const pid = execFileSync('xdotool', ['getwindowpid', id], { env }).toString().trim()
    const helpers = readdirSync(`/proc/${pid}/task`).flatMap((t) =>
      readFileSync(`/proc/${pid}/task/${t}/children`, 'utf8').trim().split(/\s+/).filter(Boolean),
    )
    return { pid, helpers }
  } catch {
    return { pid: '', helpers: [] as string[] }
  }
}

async function restartedFrom(display: string, before: { pid: string; helpers: string[] }) {
  return waitFor(
    () => {
      const now = processes(display)
      return now.pid === before.pid && now.helpers.some((h) => !before.helpers.includes(h))
    },
    PATIENT,
    250,
  )
}

describe('shell in the real window', () => {
  let probe: string
  let app: AppSession | undefined
  const { home, xdg } = lastingFolders('korth-shell-')

  const launch = async () => {
    app = await launchApp({ env: { ...xdg, ZELVO_PORT: String(await freePort()) } })
    const d = app.driver
    await d.wait(async () => (await d.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
    await d.executeScript(probe)
    return app
  }

  beforeAll(async () => {
    probe = await buildProbe()
  }, 60_000)

  afterEach(async () => {
    await app?.close()
    app = undefined
  })

  afterAll(() => rmSync(home, { recursive: true, force: true }))

  it('shows a toast', async () => {
    const { driver } = await launch()
    await driver.executeScript("window.__shellProbe.toast('Đã lưu cài đặt')")
    const text = await driver.wait(
      () => driver.executeScript<string | null>(`return document.querySelector('[data-component="toast"]')?.textContent ?? null`),
      PATIENT,
    )
    expect(text).toContain('Đã lưu cài đặt')
    await painted(driver)
    await app!.screenshot('shell-toast')
  })

  it('keeps a value written through the storage adapter across a restart', async () => {
    const { driver, display } = await launch()
    const before = processes(display)
    // Restart at once, well inside the 250 ms write-behind window: the restart writes it first.
    await driver
      .executeScript(
        `const p = window.__shellProbe.platform
        p.storage('shell-e2e.dat').setItem('greeting', 'xin chào').then(() => p.restart())`,
      )
      .catch(() => undefined)
    expect(await restartedFrom(display, before)).toBe(true)
    const file = path.join(xdg.XDG_DATA_HOME, identifier, 'shell-e2e.dat')
    expect(JSON.parse(readFileSync(file, 'utf8'))).toEqual({ greeting: 'xin chào' })
    await app!.close()

    const again = await launch()
    const value = await again.driver.executeAsyncScript(`const done = arguments[arguments.length - 1]
      window.__shellProbe.platform.storage('shell-e2e.dat').getItem('greeting').then(done, (e) => done('failed: ' + e))`)
    expect(value).toBe('xin chào')
  }, 90_000)

  it('restarts the app from the error page', async () => {
    const { driver, display } = await launch()
    await driver.executeScript("window.__shellProbe.errorPage('the local server did not start')")
    const details = await driver.executeScript<string>(`return document.querySelector('textarea')?.value ?? ''`)
    expect(details).toContain('the local server did not start')
    await painted(driver)
    await app!.screenshot('shell-error-page')
    const before = processes(display)
    const button = await driver.executeScript<unknown>(
      `return [...document.querySelectorAll('[data-component="button"]')].find((b) => b.textContent.includes('Khởi động lại'))`,
    )
    expect(button).toBeTruthy()
    await driver.executeScript('arguments[0].click()', button).catch(() => undefined)
    expect(await restartedFrom(display, before)).toBe(true)
  }, 60_000)
})
