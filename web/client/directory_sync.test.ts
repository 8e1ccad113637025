// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { createRoot } from 'solid-js'
import { absolutePath, createSDK, createSync } from './directory_sync'
import { fakeServer, healthyRoutes } from './fake_server'
import { createGlobalSync } from './global_sync'

afterEach(() => {
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

const session = (id: string, extra = {}) => ({ id, title: id, time: { created: 1 }, ...extra })
const msg = (id: string) => ({
  info: { id, sessionID: 's2', role: 'user', time: { created: 1 } },
  parts: [
    { id: `${id}b`, messageID: id },
    { id: `${id}a`, messageID: id },
  ],
})

async function setup(overrides = {}) {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  const server = fakeServer(
    healthyRoutes({
      'GET /session': [session('s1'), session('s3'), session('s0', { time: { created: 1, archived: 2 } })],
      'GET /session/s2': session('s2', { title: 'loaded' }),
      'GET /session/s2/message': [msg('m2'), msg('m1')],
      'GET /session/s2/todo': [{ id: 't1', content: 'x', status: 'pending' }],
      'GET /session/s2/diff': [{ file: 'a.ts', additions: 1, deletions: 0 }],
      ...overrides,
    }),
  )
  const { sync, sdk } = createRoot(() => {
    const global = createGlobalSync({ sdk: server.sdk, toast: vi.fn() })
    const sdk = createSDK(server.sdk, { fetch: server.fetch }, '/w')
    return { sync: createSync(global, sdk, () => 42), sdk }
  })
  await vi.waitFor(() => expect(sync.status()).toBe('complete'))
  return { ...server, sync, sdk }
}

describe('Sync', () => {
  it.each([
    ['/home/u', 'src/a.ts', '/home/u/src/a.ts'],
    ['/', 'src/a.ts', '/src/a.ts'],
    ['/a/', '/b//c', '/a//b//c'],
  ])('absolute(%j, %j)', (dir, path, expected) => expect(absolutePath(dir, path)).toBe(expected))

  it('loads a session whole, inserting it in id order', async () => {
    const { sync, requests } = await setup()
    expect(sync.session.get('s2')).toBeUndefined()
    await sync.session.sync('s2')
    expect(sync.data.session.map((s) => s.id)).toEqual(['s1', 's2', 's3'])
    expect(sync.session.get('s2')?.title).toBe('loaded')
    expect(sync.data.message.s2.map((m) => m.id)).toEqual(['m1', 'm2'])
    expect(sync.data.part.m1.map((p) => p.id)).toEqual(['m1a', 'm1b'])
    expect(sync.data.todo.s2).toHaveLength(1)
    expect(sync.data.session_diff.s2[0].file).toBe('a.ts')
    const messages = requests.find((r) => r.url.includes('/session/s2/message'))!
    expect(new URL(messages.url).searchParams.get('limit')).toBe('1000')
    expect(messages.headers.get('x-quenra-directory')).toBe('/w')
  })

  it('writes nothing when one of the four loads fails', async () => {
    const { sync } = await setup({
      'GET /session/s2/diff': Response.json({ name: 'UnknownError', data: { message: 'x' } }, { status: 500 }),
    })
    await expect(sync.session.sync('s2')).rejects.toEqual({ name: 'UnknownError', data: { message: 'x' } })
    expect(sync.session.get('s2')).toBeUndefined()
    expect(sync.data.message.s2).toBeUndefined()
  })

  it('load more raises the limit and never brings archived sessions back', async () => {
    const { sync } = await setup()
    expect(sync.data.session.map((s) => s.id)).toEqual(['s1', 's3'])
    expect(sync.session.more()).toBe(false)
    await sync.session.fetch(1)
    expect(sync.data.limit).toBe(6)
    expect(sync.data.session.map((s) => s.id)).toEqual(['s1', 's3'])
  })

  it('more is true when the list holds the limit', async () => {
    const { sync } = await setup({ 'GET /session': ['a', 'b', 'c', 'd', 'e'].map((id) => session(id)) })
    expect(sync.session.more()).toBe(true)
  })

  it('adds an optimistic user message with sorted parts', async () => {
    const { sync } = await setup()
    sync.session.addOptimisticMessage('s1', 'm5', 'build', { providerID: 'p', modelID: 'm' }, [
      { id: 'b', messageID: 'm5', sessionID: 's1', type: 'text' },
      { id: 'a', messageID: 'm5', sessionID: 's1', type: 'text' },
    ])
    expect(sync.data.message.s1[0]).toMatchObject({ id: 'm5', role: 'user', time: { created: 42 }, agent: 'build' })
    expect(sync.data.part.m5.map((p) => p.id)).toEqual(['a', 'b'])
  })

  it('archives a session and removes it from the list', async () => {
    const { sync, requests } = await setup({ 'PATCH /session/s1': session('s1') })
    await sync.session.archive('s1')
    expect(sync.data.session.map((s) => s.id)).toEqual(['s3'])
    const patch = requests.find((r) => r.method === 'PATCH')!
    expect(await patch.json()).toEqual({ time: { archived: 42 } })
  })
})

describe('SDK event bus', () => {
  it('passes on only its own directory, by event type', async () => {
    const { sdk, emit } = await setup()
    const seen: string[] = []
    sdk.event.on('file.watcher.updated', (e) => seen.push(e.properties.file))
    emit('/other', 'file.watcher.updated', { file: 'x' })
    emit('/w', 'file.watcher.updated', { file: 'y' })
    emit('/w', 'session.idle', { sessionID: 's' })
    expect(seen).toEqual(['y'])
  })
})
