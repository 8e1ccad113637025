import { copyFileSync, mkdtempSync, rmSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterEach, describe, expect, it } from 'vitest'
import { type AppSession, appBinary, invokeInPage, launchApp, waitFor } from './harness'

// When the local server does not start, the terminal says why and the page can show the server's
// output and the reason.
describe('a server that does not start', () => {
  let app: AppSession | undefined
  let scratch: string | undefined
  afterEach(async () => {
    await app?.close()
    app = undefined
    if (scratch) rmSync(scratch, { recursive: true, force: true })
    scratch = undefined
  })

  // The error page, once it shows the host's text.
  const errorPage = async (session: AppSession, text: string) => {
    const { driver } = session
    await driver.wait(
      () =>
        driver.executeScript<boolean>(
          `const page = document.querySelector('[data-component="error-page"]')
           const shown = page ? page.textContent + [...page.querySelectorAll('textarea, input')].map((f) => f.value).join() : ''
           return !!page && page.getBoundingClientRect().height > 0 && shown.includes(arguments[0])`,
          text,
        ),
      10_000,
    )
    // The page shows at once at start-up; let it paint before the screenshot.
    await new Promise((r) => setTimeout(r, 1000))
  }

  it('never answering: the wait ends with its output for the page and one line on the terminal', async () => {
    app = await launchApp({ env: { ZELVO_TEST_PRINT_LINES: '3' } })
    const failed = /Failed to spawn ZELVO Server: nothing answered on port \d+ within 7s\n/
    expect(await waitFor(() => failed.test(app!.log()), 15_000)).toBe(true)
    const answer = await invokeInPage(app.driver, 'ensure_server_started')
    expect(answer.ok).toBe(false)
    const text = String((answer as { error: unknown }).error)
    expect(text.startsWith('Failed to spawn ZELVO Server. Logs:\n')).toBe(true)
    expect(text).toContain('[STDOUT] line 1\n[STDOUT] line 2\n[STDOUT] line 3\n')
    await errorPage(app, '[STDOUT] line 3')
    await app.screenshot('server-never-answered')
  })

  it('missing program: the reason reaches the terminal and the page', async () => {
    // A copy of the program with no server beside it.
    scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-alone-'))
    const alone = path.join(scratch, 'korth')
    copyFileSync(appBinary(), alone)
    app = await launchApp({ binary: alone })
    const reason = `Failed to spawn zelvo: No such file or directory (${path.join(scratch, 'zelvo-cli')})`
    expect(await waitFor(() => app!.log().includes(`Failed to start the local server: ${reason}\n`), 10_000)).toBe(true)
    const answer = await invokeInPage(app.driver, 'ensure_server_started')
    expect(answer).toEqual({ ok: false, error: `Failed to get server status: ${reason}` })
    await errorPage(app, 'No such file or directory')
    await app.screenshot('server-program-missing')
  })
})
