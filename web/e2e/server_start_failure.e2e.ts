// A local server that never answers, seen in the real window: once the host gives up, the error
// page shows the host's failure text with the server's own output, and nothing of the page's code.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type AppSession, freePort, launchApp } from './harness'

describe('a server that does not start', () => {
  let app: AppSession

  beforeAll(async () => {
    // The stand-in prints three lines and never listens; the host waits its 7 s and gives up.
    app = await launchApp({ env: { ZELVO_PORT: String(await freePort()), ZELVO_TEST_PRINT_LINES: '3' } })
  })
  afterAll(async () => {
    await app?.close()
  })

  it("shows the failure and the server's output on the error page", async () => {
    const { driver } = app
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), 15_000)
    const details = () =>
      driver.executeScript<string | null>('return document.querySelector(\'[data-component="error-page"] textarea\')?.value ?? null')
    await driver.wait(async () => (await details()) !== null, 30_000, 'the error page never showed')
    const text = (await details())!
    expect(text).toContain('Failed to spawn ZELVO Server')
    for (const line of ['line 1', 'line 2', 'line 3']) expect(text).toContain(`[STDOUT] ${line}`)
    // One output line per line, and no line of the page's own bundle (a minified stack).
    expect(text.split('\n')).toEqual(expect.arrayContaining(['[STDOUT] line 1', '[STDOUT] line 2', '[STDOUT] line 3']))
    expect(text).not.toMatch(/korth:\/\/localhost\/|\.js:\d+/)
    await driver.sleep(400)
    await app.screenshot('server-start-failure')
  })
})
