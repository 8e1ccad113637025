// @vitest-environment node
/// <reference types="node" />
// Runs the client against a real zelvo-cli stand-in started for this file. Skipped, with a message,
// while the stand-in has not been built (cmake --build build); in CI (CI set, as scripts/test does)
// a missing stand-in fails the file instead.
import { spawn, type ChildProcess } from 'node:child_process'
import { existsSync, mkdtempSync, rmSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { createRoot } from 'solid-js'
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest'
import { createPermission } from './auto_accept'
import { createSDK, createSync } from './directory_sync'
import { createGlobalSDK } from './global_sdk'
import { createGlobalSync } from './global_sync'
import { createNotifications } from './notifications'
import { memoryPlatform } from './test_platform'

const binary = process.env.ZELVO_CLI ?? resolve(__dirname, '../../build/bin/zelvo-cli')
const available = existsSync(binary)
if (!available && process.env.CI) throw new Error(`zelvo-cli is missing at ${binary}: the build did not produce it`)
if (!available) console.warn(`zelvo-cli integration tests skipped: ${binary} is not built (run scripts/build)`)

async function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const port = (probe.address() as { port: number }).port
      probe.close(() => done(port))
    })
    probe.on('error', fail)
  })
}

async function waitForHealth(url: string) {
  const until = Date.now() + 10_000
  while (Date.now() < until) {
    try {
      if ((await fetch(`${url}/global/health`)).ok) return
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 50))
  }
  throw new Error(`zelvo-cli did not answer at ${url}`)
}

describe.skipIf(!available)('against zelvo-cli', () => {
  let server: ChildProcess
  let folder: string
  let url: string
  let dispose: () => void
  let app: ReturnType<typeof build>
  const platform = memoryPlatform()
  const toast = vi.fn()

  const answers: string[] = []

  function build() {
    platform.fetch = (input, init) => {
      const request = new Request(input, init)
      if (/\/permissions\//.test(request.url)) answers.push(request.url)
      return fetch(request)
    }
    const sdk = createGlobalSDK(url, platform)
    const sync = createGlobalSync({ sdk, toast })
    const permission = createPermission(sdk, sync, platform)
    const notifications = createNotifications(sdk, sync, platform, {
      notifications: { agent: () => true, errors: () => true },
      sounds: { agent: () => 'staplebops-01', errors: () => 'nope-03' },
      soundSource: () => undefined,
      playSound: () => undefined,
    })
    return { sdk, sync, permission, notifications }
  }

  let port: number

  async function startServer() {
    server = spawn(binary, ['serve', `--port=${port}`], {
      cwd: folder,
      env: { ...process.env, XDG_STATE_HOME: join(folder, 'state') },
      stdio: ['pipe', 'ignore', 'ignore'],
    })
    await waitForHealth(url)
  }

  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), 'korth-client-'))
    port = await freePort()
    url = `http://127.0.0.1:${port}`
    await startServer()
    vi.spyOn(console, 'log').mockImplementation(() => {})
    createRoot((d) => {
      dispose = d
      app = build()
    })
  }, 20_000)

  afterAll(() => {
    dispose?.()
    server?.kill('SIGTERM')
    vi.restoreAllMocks()
    rmSync(folder, { recursive: true, force: true })
  })

  it('global and directory bootstrap reach ready and complete', async () => {
    await app.sync.bootstrap()
    expect(app.sync.error()).toBeUndefined()
    expect(app.sync.ready()).toBe(true)
    const directory = app.sync.data.path.directory
    expect(directory).not.toBe('')
    const [store] = app.sync.child(directory)
    await vi.waitFor(() => expect(store.status).toBe('complete'), { timeout: 10_000 })
    expect(store.agent.length).toBeGreaterThan(0)
  })

  async function openSession(title: string) {
    const directory = app.sync.data.path.directory
    const { sync, sdk } = createRoot(() => {
      const sdk = createSDK(app.sdk, platform, directory)
      return { sdk, sync: createSync(app.sync, sdk) }
    })
    const created = await sdk.client.session.create({ title })
    const sessionID = created.data!.id
    const statuses: string[] = []
    sdk.event.on('session.status', (e) => {
      if (e.properties.sessionID === sessionID) statuses.push(e.properties.status.type)
    })
    return { directory, sync, sdk, sessionID, statuses }
  }

  it('auto-accept answers an edit permission once and the reply goes on', async () => {
    const { directory, sync, sdk, sessionID, statuses } = await openSession('auto-accept')
    app.permission.enableAutoAccept(sessionID, directory)
    await sdk.client.session.prompt({ sessionID, parts: [{ type: 'text', text: 'edit it #permission' }] })
    await vi.waitFor(() => expect(statuses.at(-1)).toBe('idle'), { timeout: 15_000 })
    expect(answers).toHaveLength(1)
    expect(sync.data.permission[sessionID] ?? []).toEqual([])
    const messages = sync.data.message[sessionID]
    const parts = sync.data.part[messages[messages.length - 1].id]
    const edit = parts.find((p) => p.type === 'tool' && p.tool === 'edit') as unknown as { state: { status: string } }
    expect(edit.state.status).toBe('completed')
  }, 30_000)

  it('a reply streams into the directory store from prompt to idle, parts upserted in place', async () => {
    const { sync, sdk, sessionID, statuses } = await openSession('integration')
    await sdk.client.session.prompt({ sessionID, parts: [{ type: 'text', text: 'hello there' }] })
    await vi.waitFor(() => expect(statuses.at(-1)).toBe('idle'), { timeout: 15_000 })
    await vi.waitFor(() => expect(app.notifications.session.all(sessionID)).toHaveLength(1), { timeout: 5_000 })
    const messages = sync.data.message[sessionID]
    expect(messages.map((m) => m.role)).toEqual(['user', 'assistant'])
    const parts = sync.data.part[messages[1].id]
    const ids = parts.map((p) => p.id)
    expect(new Set(ids).size).toBe(ids.length)
    expect([...ids].sort()).toEqual(ids)
    expect(parts.some((p) => p.type === 'text' && String(p.text).includes('hello there'))).toBe(true)
  }, 30_000)

  it('the event stream comes back after the server restarts', async () => {
    const { sdk, sessionID } = await openSession('before restart')
    const seen: string[] = []
    sdk.event.on('session.updated', (e) => seen.push(e.properties.info.title))
    await new Promise<void>((done) => {
      server.once('exit', () => done())
      server.kill('SIGTERM')
    })
    await startServer()
    // The stream reconnects after the server's retry delay; keep changing the title until it shows.
    await vi.waitFor(
      async () => {
        await sdk.client.session.update({ sessionID, title: 'after restart' })
        expect(seen).toContain('after restart')
      },
      { timeout: 15_000, interval: 500 },
    )
  }, 30_000)
})
