// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { createRoot } from 'solid-js'
import { fakeServer, healthyRoutes } from './fake_server'
import { createGlobalSync, recentSessions, usableProjects, withoutDeprecatedModels } from './global_sync'
import { lastPathSegment, parentPath } from './paths'

afterEach(() => {
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

function quiet() {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
}

function start(routes = healthyRoutes(), toast = vi.fn()) {
  quiet()
  const server = fakeServer(routes)
  const sync = createRoot(() => createGlobalSync({ sdk: server.sdk, toast, now: () => 10 * 3_600_000 }))
  return { ...server, sync, toast }
}

describe('pure rules', () => {
  it('keeps projects with id and worktree, outside test folders, sorted', () => {
    const list = [
      { id: 'b', worktree: '/x' },
      { id: '', worktree: '/y' },
      { id: 'c' },
      { id: 'd', worktree: '/t/quenra-test/1' },
      { id: 'a', worktree: '/z' },
    ]
    expect(usableProjects(list as never).map((p) => p.id)).toEqual(['a', 'b'])
  })
  it('drops deprecated models', () => {
    const list = {
      all: [{ id: 'o', name: 'O', models: { a: { id: 'a', name: 'A' }, b: { id: 'b', name: 'B', status: 'deprecated' } } }],
      connected: [],
      default: {},
    }
    expect(Object.keys(withoutDeprecatedModels(list).all[0].models)).toEqual(['a'])
  })
  it('keeps the first `limit` sessions, recent later ones, never archived ones', () => {
    const hour = 3_600_000
    const now = 100 * hour
    const sessions = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'].map((id) => ({ id, time: { created: 0, updated: 0 } }))
    sessions[6].time.updated = now - hour
    const archived = { id: 'aa', time: { created: now, archived: now } }
    expect(recentSessions([...sessions, archived] as never, 5, now).map((s) => s.id)).toEqual(['a', 'b', 'c', 'd', 'e', 'g'])
  })
  it.each([
    ['/a/b//', 'b', '/a/b//'],
    ['', '', ''],
    ['file.txt', 'file.txt', '/'],
    ['/a/b/c', 'c', '/a/b/'],
  ])('path functions of %j', (path, last, parent) => {
    expect(lastPathSegment(path)).toBe(last)
    expect(parentPath(path)).toBe(parent)
  })
})

describe('global bootstrap', () => {
  it('loads everything and becomes ready', async () => {
    const { sync } = start()
    await sync.bootstrap()
    expect(sync.ready()).toBe(true)
    expect(sync.data.project.map((p) => p.id)).toEqual(['p1', 'p2'])
    expect(sync.data.path.directory).toBe('/w')
    expect(sync.error()).toBeUndefined()
  })

  it.each([
    ['unhealthy', { healthy: false }],
    ['health request fails', new TypeError('boom')],
  ])('%s: connection error, no other load', async (_name, answer) => {
    const { sync, requests } = start(healthyRoutes({ 'GET /global/health': answer }))
    await sync.bootstrap()
    expect(sync.ready()).toBe(false)
    expect((sync.error() as Error).message).toBe('Could not connect to server. Is there a server running at `http://server`?')
    expect(requests).toHaveLength(1)
  })

  it('a failing load sets the error', async () => {
    const { sync } = start(
      healthyRoutes({ 'GET /provider/auth': Response.json({ name: 'UnknownError', data: { message: 'x' } }, { status: 500 }) }),
    )
    await sync.bootstrap()
    expect(sync.error()).toEqual({ name: 'UnknownError', data: { message: 'x' } })
    expect(sync.ready()).toBe(false)
  })
})

describe('directory bootstrap', () => {
  it('goes loading, partial, complete and sends the directory header', async () => {
    const { sync, requests } = start()
    const [store] = sync.child('/w')
    expect(store.status).toBe('loading')
    await vi.waitFor(() => expect(store.status).toBe('complete'))
    expect(store.project).toBe('p1')
    expect(store.vcs).toEqual({ branch: 'main' })
    const current = requests.find((r) => r.url.endsWith('/project/current'))!
    expect(current.headers.get('x-quenra-directory')).toBe('/w')
    const list = requests.find((r) => new URL(r.url).pathname === '/session')!
    expect(new URL(list.url).searchParams.get('directory')).toBe('/w')
  })

  it('an empty directory is never loaded', () => {
    const { sync, fetch } = start()
    const [store] = sync.child('')
    expect(store.status).toBe('loading')
    expect(console.error).toHaveBeenCalledWith('No directory provided')
    expect(fetch).not.toHaveBeenCalled()
  })

  it('groups pending permissions and empties a session that has none left', async () => {
    let pending = [{ id: 'r2', sessionID: 's1', permission: 'edit' }, { id: 'r1', sessionID: 's1', permission: 'edit' }, { id: 'x' }]
    const { sync } = start(healthyRoutes({ 'GET /permission': () => pending }))
    const [store] = sync.child('/w')
    await vi.waitFor(() => expect(store.status).toBe('complete'))
    expect(store.permission.s1.map((r) => r.id)).toEqual(['r1', 'r2'])
    pending = []
    await sync.bootstrapDirectory('/w')
    expect(store.permission.s1).toEqual([])
  })

  it('a failing directory other than the shown one fails alone, and its later events are dropped', async () => {
    const { sync, emit } = start(
      healthyRoutes({
        'GET /project/current': (r: Request) =>
          r.headers.get('x-quenra-directory') === '/gone'
            ? Response.json({ name: 'NotFoundError', data: { message: 'no such directory' } }, { status: 400 })
            : { id: 'p1' },
      }),
    )
    await sync.bootstrap()
    const [gone] = sync.child('/gone')
    await vi.waitFor(() => expect(gone.error).toBeDefined())
    expect(sync.error()).toBeUndefined()
    emit('/gone', 'session.updated', { info: { id: 's', time: { created: 1 } } })
    expect(gone.session).toEqual([])
    const [shown] = sync.child('/w')
    await vi.waitFor(() => expect(shown.status).toBe('complete'))
    expect(shown.error).toBeUndefined()
  })

  it.each([
    [
      'the server restarts the directory',
      (emit: (n: string, t: string, p: unknown) => void) => emit('/flaky', 'server.instance.disposed', {}),
    ],
    ['the server disposes everything', (emit: (n: string, t: string, p: unknown) => void) => emit('global', 'global.disposed', {})],
  ])('a directory that failed hears events again once a reload succeeds: %s', async (_name, reload) => {
    let broken = true
    const { sync, emit } = start(
      healthyRoutes({
        'GET /project/current': (r: Request) =>
          broken && r.headers.get('x-quenra-directory') === '/flaky'
            ? Response.json({ name: 'UnknownError', data: { message: 'not yet' } }, { status: 500 })
            : { id: 'p1' },
      }),
    )
    await sync.bootstrap()
    const [flaky] = sync.child('/flaky')
    await vi.waitFor(() => expect(flaky.error).toBeDefined())
    broken = false
    reload(emit)
    await vi.waitFor(() => expect(flaky.error).toBeUndefined())
    emit('/flaky', 'session.updated', { info: { id: 's', time: { created: 1 } } })
    expect(flaky.session.map((s) => s.id)).toEqual(['s'])
  })

  it('the shown directory failing sets the application error', async () => {
    const { sync } = start(
      healthyRoutes({ 'GET /config': Response.json({ name: 'ConfigJsonError', data: { path: 'x' } }, { status: 400 }) }),
    )
    await sync.bootstrap()
    sync.child('/w')
    await vi.waitFor(() => expect(sync.error()).toEqual({ name: 'ConfigJsonError', data: { path: 'x' } }))
  })

  it('a session load answered after an event keeps the event newer record', async () => {
    let answer!: (value: unknown) => void
    const { sync, emit } = start(healthyRoutes({ 'GET /session': () => new Promise((resolve) => (answer = resolve)) }))
    const [store] = sync.child('/w')
    await vi.waitFor(() => expect(answer).toBeDefined())
    emit('/w', 'session.updated', { info: { id: 's1', title: 'new title', time: { created: 1 } } })
    emit('/w', 'session.updated', { info: { id: 's3', title: 'created meanwhile', time: { created: 1 } } })
    answer([
      { id: 's1', title: 'old title', time: { created: 1 } },
      { id: 's2', title: 'other', time: { created: 1 } },
    ])
    await vi.waitFor(() => expect(store.status).toBe('complete'))
    expect(store.session.map((s) => [s.id, s.title])).toEqual([
      ['s1', 'new title'],
      ['s2', 'other'],
      ['s3', 'created meanwhile'],
    ])
  })

  it('a failing session load shows a toast and keeps the sessions', async () => {
    const { sync, toast } = start(
      healthyRoutes({ 'GET /session': Response.json({ name: 'UnknownError', data: { message: 'disk full' } }, { status: 500 }) }),
    )
    const [store] = sync.child('/home/u/proj/')
    await vi.waitFor(() => expect(toast).toHaveBeenCalled())
    expect(toast).toHaveBeenCalledWith({ title: 'Failed to load sessions for proj', description: 'disk full', variant: 'error' })
    expect(store.session).toEqual([])
  })

  it('an event for a new directory creates its store and loads it; global.disposed loads everything again', async () => {
    const { sync, emit, requests } = start()
    emit('/new', 'session.idle', { sessionID: 's' })
    const [store] = sync.child('/new')
    await vi.waitFor(() => expect(store.status).toBe('complete'))
    const before = requests.filter((r) => r.url.endsWith('/global/health')).length
    emit('global', 'global.disposed', {})
    await vi.waitFor(() => expect(requests.filter((r) => r.url.endsWith('/global/health')).length).toBe(before + 1))
    await vi.waitFor(() => expect(requests.filter((r) => r.url.endsWith('/project/current')).length).toBe(2))
  })
})
