import { existsSync, statSync } from 'node:fs'
import { createServer, type Server } from 'node:http'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type AppSession, freePort, invokeInPage, launchApp, PATIENT, windowTitles } from './harness'

describe('start-up', () => {
  let app: AppSession
  let port: number

  beforeAll(async () => {
    port = await freePort()
    app = await launchApp({ env: { ZELVO_PORT: String(port) } })
  })
  afterAll(async () => {
    await app?.close()
  })

  it('shows the embedded page with the start-up values and the command bridge', async () => {
    const { driver } = app
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
    expect(await driver.getTitle()).toBe('Korth')
    expect(windowTitles(app)).toContain('Korth')
    // The window takes the primary monitor's logical size (the test display is 1920 x 1080 at scale 1).
    expect(await driver.executeScript('return [window.innerWidth, window.innerHeight]')).toEqual([1920, 1080])
    // The page's own module ran and rendered into the mount element.
    await driver.wait(() => driver.executeScript<boolean>('return document.getElementById("root")?.childElementCount > 0'), PATIENT)

    const zelvo = await driver.executeScript<{ port: number; updaterEnabled: boolean }>('return window.__ZELVO__')
    expect(zelvo.port).toBe(port)
    expect(zelvo.updaterEnabled).toBe(true)

    expect(await driver.executeScript('return Object.keys(window.__WEFT__)')).toEqual(
      expect.arrayContaining([
        'app',
        'core',
        'dpi',
        'event',
        'image',
        'menu',
        'mocks',
        'path',
        'tray',
        'webview',
        'webviewWindow',
        'window',
      ]),
    )
    expect(await invokeInPage(driver, 'nope')).toEqual({ ok: false, error: 'Command nope not found' })

    // Host events reach listeners by name; once-listeners fire once; unlisten stops delivery.
    expect(
      await driver.executeAsyncScript(`const done = arguments[arguments.length - 1]
        const event = window.__WEFT__.event, got = []
        event.listen('ping', (e) => got.push(e.payload)).then(async (unlisten) => {
          await event.once('ping', (e) => got.push('once ' + e.payload))
          event._dispatch('ping', 1); event._dispatch('ping', 2); event._dispatch('other', 9)
          unlisten(); event._dispatch('ping', 3)
          done(got)
        })`),
    ).toEqual([1, 'once 1', 2])

    // The own scheme counts as secure, and website data lives in the app's data folder.
    expect(
      await driver.executeScript(`localStorage.setItem('e2e', 'kept')
        return [isSecureContext, typeof crypto.randomUUID(), localStorage.getItem('e2e')]`),
    ).toEqual([true, 'string', 'kept'])
    await driver.wait(() => existsSync(path.join(app.dataHome, 'io.kor.desktop')), PATIENT)

    const shot = await app.screenshot('start-up')
    expect(statSync(shot).size).toBeGreaterThan(1000)
  })

  it('gives a page from anywhere else neither start-up values nor the command bridge', async () => {
    const { driver } = app
    const server: Server = createServer((_, res) => {
      res.writeHead(200, { 'content-type': 'text/html' })
      res.end('<!doctype html><title>elsewhere</title><p>not our page</p>')
    })
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve))
    try {
      const { port: foreignPort } = server.address() as { port: number }
      await driver.get(`http://127.0.0.1:${foreignPort}/`)
      expect(await driver.getTitle()).toBe('elsewhere')
      expect(await driver.executeScript('return [typeof window.__WEFT__, typeof window.__ZELVO__]')).toEqual(['undefined', 'undefined'])
      // Even talking to the message channel directly gets nothing done.
      const reply = await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const channel = window.webkit?.messageHandlers?.weft;
         if (!channel) return done('no channel');
         channel.postMessage(JSON.stringify({ cmd: 'nope', args: {} })).then(done, (e) => done('error: ' + e))`,
      )
      if (reply !== 'no channel') {
        expect(JSON.parse(reply as string)).toEqual({
          ok: false,
          error: "Page commands are only accepted from the app's own pages",
        })
      }
    } finally {
      server.close()
    }
  })
})
