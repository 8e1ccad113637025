import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type AppSession, launchApp, mainWindow, PATIENT, processEnded, repoRoot, waitFor } from './harness'

// What the page keeps in local storage survives the ways a user quits. The value is written just
// before quitting, and everything the app leaves behind is killed the moment the app's own process
// has ended: the data has to be on disk by then.
describe('local storage across a quit', () => {
  let dataHome: string
  let app: AppSession | undefined

  const launch = async () => {
    app = await launchApp({ env: { XDG_DATA_HOME: dataHome } })
    const { driver } = app
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
    return app
  }

  const quits: Record<string, (session: AppSession, window: { id: string; pid: number }) => void> = {
    'closing the window': (session, window) =>
      execFileSync(path.join(repoRoot, 'build/bin/weft-close-window'), [window.id], {
        env: { ...process.env, DISPLAY: session.display },
      }),
    'SIGTERM to the app': (_, window) => process.kill(window.pid, 'SIGTERM'),
  }

  beforeAll(() => {
    dataHome = mkdtempSync(path.join(os.tmpdir(), 'korth-e2e-storage-'))
  })
  afterAll(async () => {
    await app?.close()
    rmSync(dataHome, { recursive: true, force: true })
  })

  it.each(Object.keys(quits))('keeps a value written just before %s', async (how) => {
    const first = await launch()
    const value = `${how} ${Date.now()}`
    await first.driver.executeScript(`localStorage.setItem('korth-e2e-kept', arguments[0])`, value)
    const window = mainWindow(first)
    quits[how](first, window)
    // Checked every millisecond, so the kill follows the app's end closely.
    expect(await waitFor(() => processEnded(window.pid), PATIENT, 1)).toBe(true)
    first.killAll()

    const second = await launch()
    expect(await second.driver.executeScript(`return localStorage.getItem('korth-e2e-kept')`)).toBe(value)
    await second.close()
    app = undefined
  })
})
