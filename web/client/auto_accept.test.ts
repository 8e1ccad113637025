// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { createRoot } from 'solid-js'
import { autoAcceptKey, createPermission, editsNeedPermission } from './auto_accept'
import { fakeServer, healthyRoutes } from './fake_server'
import { createGlobalSync } from './global_sync'
import { memoryPlatform } from './test_platform'

afterEach(() => {
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

describe('editsNeedPermission', () => {
  it.each([
    [undefined, false],
    ['allow', false],
    ['ask', true],
    [{ edit: 'allow', write: 'allow' }, false],
    [{ edit: { '*.ts': 'ask' } }, true],
    [{ edit: { '*.ts': 'allow' } }, false],
    [{ write: 'deny' }, true],
    [{ bash: 'ask' }, false],
    [['ask'], false],
  ])('%j -> %s', (permission, expected) => expect(editsNeedPermission(permission)).toBe(expected))
})

async function setup(pending: unknown[] = [], stored?: object, respond: unknown = {}) {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  const server = fakeServer(healthyRoutes({ 'GET /permission': pending }))
  const responses: string[] = []
  const routes = server.fetch.getMockImplementation()!
  server.fetch.mockImplementation(async (request: Request) => {
    const match = new URL(request.url).pathname.match(/^\/session\/(.+)\/permissions\/(.+)$/)
    if (!match) return routes(request)
    responses.push(`${match[2]} ${(await request.clone().json()).response}`)
    return typeof respond === 'function' ? respond() : Response.json(respond)
  })
  const platform = memoryPlatform(stored ? { 'quenra.global.dat': { permission: JSON.stringify(stored) } } : {})
  const permission = createRoot(() => createPermission(server.sdk, createGlobalSync({ sdk: server.sdk, toast: vi.fn() }), platform))
  await vi.waitFor(() => expect(permission.ready()).toBe(true))
  return { ...server, permission, responses, platform }
}

const edit = (id: string, sessionID = 's1', permission = 'edit') => ({ id, sessionID, permission })

describe('Permission', () => {
  it('switching on answers pending edit requests of that session once', async () => {
    const { permission, responses, platform } = await setup([edit('r1'), edit('r2'), edit('r3', 's1', 'bash'), edit('r4', 's2')])
    permission.enableAutoAccept('s1', '/w')
    await vi.waitFor(() => expect(responses).toHaveLength(2))
    expect(responses.sort()).toEqual(['r1 once', 'r2 once'])
    await vi.waitFor(() =>
      expect(JSON.parse(platform.files['quenra.global.dat'].permission)).toEqual({
        autoAcceptEdits: { [autoAcceptKey('s1', '/w')]: true },
      }),
    )
  })

  it('answers an asked edit once, only in the directory where it is on, and again after a failed answer', async () => {
    let fail = true
    const { permission, responses, emit, sdk } = await setup([], undefined, () =>
      fail ? Response.json({ name: 'UnknownError', data: {} }, { status: 500 }) : Response.json({}),
    )
    const answer = vi.spyOn(sdk.client.permission, 'respond')
    permission.enableAutoAccept('s1', '/w')
    emit('/other', 'permission.asked', edit('r0'))
    emit('/w', 'permission.asked', edit('r1'))
    await vi.waitFor(() => expect(responses).toEqual(['r1 once']))
    // The failed answer is forgotten by a handler attached before this one, so it has run by now.
    await answer.mock.results[0].value.catch(() => {})
    fail = false
    emit('/w', 'permission.asked', edit('r1'))
    emit('/w', 'permission.asked', edit('r1'))
    await vi.waitFor(() => expect(responses).toEqual(['r1 once', 'r1 once']))
  })

  it('honours a bare session entry everywhere until the setting changes', async () => {
    const { permission } = await setup([], { autoAcceptEdits: { s1: true } })
    expect(permission.isAutoAccepting('s1', '/a')).toBe(true)
    expect(permission.isAutoAccepting('s1', '/b')).toBe(true)
    permission.toggleAutoAccept('s1', '/a')
    expect(permission.isAutoAccepting('s1', '/a')).toBe(false)
    expect(permission.isAutoAccepting('s1', '/b')).toBe(false)
    permission.toggleAutoAccept('s1', '/a')
    expect(permission.isAutoAccepting('s1', '/a')).toBe(true)
    expect(permission.isAutoAccepting('s1', '/b')).toBe(false)
  })
})
