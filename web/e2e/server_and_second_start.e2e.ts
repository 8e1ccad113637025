import { spawn } from 'node:child_process'
import net from 'node:net'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type AppSession, appBinary, freePort, invokeInPage, launchApp } from './harness'

// The host with the real zelvo-cli stand-in beside it: the server start, a second start carrying a
// deep link, and the file-read command's allow-list.
describe('local server and second start', () => {
  let app: AppSession
  let port: number

  beforeAll(async () => {
    port = await freePort()
    app = await launchApp({ env: { ZELVO_PORT: String(port) } })
  })
  afterAll(async () => {
    await app?.close()
  })

  it('starts the server and tells the page it is ready', async () => {
    const { driver } = app
    await driver.wait(() => driver.executeScript<boolean>('return window.__ZELVO__?.serverReady === true'), 20_000)
    expect(await invokeInPage(driver, 'ensure_server_started')).toEqual({ ok: true, value: null })
    expect(app.log()).toMatch(/Server ready after [0-9.]+(ms|s)\n/)
    await app.screenshot('server-ready')
  })

  it('hands a second start\'s deep link to the page exactly once', async () => {
    const { driver } = app
    await driver.executeAsyncScript(`const done = arguments[arguments.length - 1]
      window.__e2eLinks = []
      window.__WEFT__.event.listen('deep-link-cli', (e) => window.__e2eLinks.push(e.payload)).then(() => done())`)
    const link = 'zelvo://auth/callback?code=x&state=y'
    const second = spawn(appBinary(), [link, 'not-a-link', 'ZELVO://upper'], {
      env: { ...process.env, DISPLAY: app.display, XDG_RUNTIME_DIR: app.runtimeDir, XDG_DATA_HOME: app.dataHome },
      stdio: 'ignore',
    })
    const code = await new Promise<number | null>((resolve) => second.once('exit', resolve))
    expect(code).toBe(0)
    await driver.wait(() => driver.executeScript<number>('return window.__e2eLinks.length'), 10_000)
    await new Promise((r) => setTimeout(r, 500)) // a duplicate would arrive within this
    expect(await driver.executeScript('return window.__e2eLinks')).toEqual([link])
  })

  it('refuses to read a file the user never handed to the page', async () => {
    const answer = await invokeInPage(app.driver, 'read_file_as_base64', { path: '/etc/passwd' })
    expect(answer.ok).toBe(false)
    expect(String((answer as { error: unknown }).error)).toMatch(/^Failed to read file: \/etc\/passwd was not handed to the app/)
  })

  it('stops the server when the window closes', async () => {
    await app.driver.close().catch(() => {}) // the last window: the app exits
    const deadline = Date.now() + 10_000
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
