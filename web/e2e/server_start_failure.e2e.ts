// A local server that does not start, seen in the real window and on the terminal: once the host
// gives up, the error page shows the host's failure text with the server's own output, and nothing
// of the page's code; the terminal says what failed.
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { appBinary, type AppSession, freePort, invokeInPage, launchApp, PATIENT, waitFor } from './harness'
import { painted } from './session_driving'

const errorDetails = (app: AppSession) =>
  app.driver.executeScript<string | null>('return document.querySelector(\'[data-component="error-page"] textarea\')?.value ?? null')

describe('a server that does not start', () => {
  let app: AppSession
  let port: number

  beforeAll(async () => {
    // The stand-in prints three lines and never listens; the host waits its 7 s and gives up.
    port = await freePort()
    app = await launchApp({ env: { ZELVO_PORT: String(port), ZELVO_TEST_PRINT_LINES: '3' } })
  })
  afterAll(async () => {
    await app?.close()
  })

  it("shows the failure and the server's output on the error page", async () => {
    const { driver } = app
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
    await driver.wait(async () => (await errorDetails(app)) !== null, PATIENT, 'the error page never showed')
    const text = (await errorDetails(app))!
    expect(text).toContain('Failed to spawn ZELVO Server')
    for (const line of ['line 1', 'line 2', 'line 3']) expect(text).toContain(`[STDOUT] ${line}`)
    // One output line per line, and no line of the page's own bundle (a minified stack).
    expect(text.split('\n')).toEqual(expect.arrayContaining(['[STDOUT] line 1', '[STDOUT] line 2', '[STDOUT] line 3']))
    expect(text).not.toMatch(/korth:\/\/localhost\/|\.js:\d+/)
    await painted(driver)
    await app.screenshot('server-start-failure')
  })

  it('says so on the terminal, and hands the page the whole output', async () => {
    const failed = `Failed to spawn ZELVO Server: nothing answered on port ${port} within 7s\n`
    expect(await waitFor(() => app.log().includes(failed), PATIENT)).toBe(true)
    const answer = await invokeInPage(app.driver, 'ensure_server_started')
    expect(answer.ok).toBe(false)
    const text = String((answer as { error: unknown }).error)
    expect(text.startsWith('Failed to spawn ZELVO Server. Logs:\n')).toBe(true)
    expect(text).toContain('[STDOUT] line 1\n[STDOUT] line 2\n[STDOUT] line 3\n')
  })
})

describe('a server program that cannot be started', () => {
  let app: AppSession
  // A copy of the program with no server beside it.
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-alone-'))

  beforeAll(async () => {
    const alone = path.join(scratch, 'korth')
    copyFileSync(appBinary(), alone)
    app = await launchApp({ binary: alone })
  })
  afterAll(async () => {
    await app?.close()
    rmSync(scratch, { recursive: true, force: true })
  })

  it('gives the reason on the terminal, and the fixed text on the error page', async () => {
    const reason = `Failed to spawn zelvo: No such file or directory (${path.join(scratch, 'zelvo-cli')})`
    expect(await waitFor(() => app.log().includes(`Failed to start the local server: ${reason}\n`), PATIENT)).toBe(true)
    expect(await invokeInPage(app.driver, 'ensure_server_started')).toEqual({ ok: false, error: 'Failed to get server status' })
    await app.driver.wait(
      async () => (await errorDetails(app))?.includes('Failed to get server status') === true,
      PATIENT,
      'the error page never showed',
    )
    expect(await errorDetails(app)).not.toContain(reason)
    await painted(app.driver)
    await app.screenshot('server-program-missing')
  })
})
