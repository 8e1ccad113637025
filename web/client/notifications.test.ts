// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { createRoot } from 'solid-js'
import { fakeServer, healthyRoutes } from './fake_server'
import { createGlobalSync } from './global_sync'
import { createNotifications, pruneNotifications, type NotificationRecord } from './notifications'
import { memoryPlatform } from './test_platform'

afterEach(() => {
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

const DAY = 24 * 3_600_000
const NOW = 100 * DAY

async function setup(options: { agent?: boolean; errors?: boolean; stored?: NotificationRecord[] } = {}) {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  const server = fakeServer(
    healthyRoutes({
      'GET /session': [
        { id: 'child', parentID: 'root', title: 'Child', time: { created: 1, updated: NOW } },
        { id: 'root', title: 'Main work', time: { created: 1, updated: NOW } },
        { id: 'untitled', time: { created: 1, updated: NOW } },
      ],
    }),
  )
  const platform = memoryPlatform(options.stored ? { 'quenra.global.dat': { notification: JSON.stringify({ list: options.stored }) } } : {})
  const played: (string | undefined)[] = []
  const settings = {
    notifications: { agent: () => options.agent ?? true, errors: () => options.errors ?? true },
    sounds: { agent: () => 'staplebops-01', errors: () => 'nope-03' },
    soundSource: (id: string) => `sound:${id}`,
    playSound: (src: string | undefined) => played.push(src),
  }
  const { notifications, sync } = createRoot(() => {
    const sync = createGlobalSync({ sdk: server.sdk, toast: vi.fn(), now: () => NOW })
    return { sync, notifications: createNotifications(server.sdk, sync, platform, settings, () => NOW) }
  })
  await vi.waitFor(() => expect(notifications.ready()).toBe(true))
  const [store] = sync.child('/w')
  await vi.waitFor(() => expect(store.status).toBe('complete'))
  return { ...server, notifications, platform, played }
}

describe('notifications', () => {
  it('a finished turn plays the sound, records it and notifies with the title', async () => {
    const { notifications, emit, platform, played } = await setup()
    emit('/w', 'session.idle', { sessionID: 'root' })
    expect(played).toEqual(['sound:staplebops-01'])
    expect(platform.notified).toEqual([{ title: 'Response ready', description: 'Main work', href: '/session/root' }])
    expect(notifications.session.unseen('root')).toHaveLength(1)
    notifications.project.markViewed('/w')
    expect(notifications.session.unseen('root')).toHaveLength(0)
    expect(notifications.session.all('root')[0]).toMatchObject({ directory: '/w', type: 'turn-complete', time: NOW })
  })

  it('a child session raises nothing; an unknown session is named by its id', async () => {
    const { notifications, emit, platform } = await setup()
    emit('/w', 'session.idle', { sessionID: 'child' })
    emit('/w', 'session.idle', { sessionID: 'ses_unknown' })
    expect(notifications.session.all('child')).toEqual([])
    expect(platform.notified).toEqual([{ title: 'Response ready', description: 'ses_unknown', href: '/session/ses_unknown' }])
  })

  it('with agent notifications off only the record is added', async () => {
    const { notifications, emit, platform, played } = await setup({ agent: false })
    emit('/w', 'session.idle', { sessionID: 'root' })
    expect(played).toEqual([])
    expect(platform.notified).toEqual([])
    expect(notifications.session.all('root')).toHaveLength(1)
  })

  it.each([
    ['without session', {}, { session: 'global' }, { title: 'Session error', description: 'An error occurred', href: '/session' }],
    [
      'with a text error',
      { error: 'quota' },
      { session: 'global', error: 'quota' },
      { title: 'Session error', description: 'quota', href: '/session' },
    ],
    [
      'untitled session, object error',
      { sessionID: 'untitled', error: { name: 'APIError' } },
      { session: 'untitled', error: { name: 'APIError' } },
      { title: 'Session error', description: 'An error occurred', href: '/session/untitled' },
    ],
  ])('session.error %s', async (_name, properties, record, notified) => {
    const { notifications, emit, platform, played } = await setup()
    emit('/w', 'session.error', properties)
    expect(played).toEqual(['sound:nope-03'])
    expect(notifications.project.all('/w')[0]).toMatchObject({ type: 'error', ...record })
    expect(platform.notified).toEqual([notified])
  })

  it('prunes records older than 30 days and keeps the newest 500', () => {
    const list = Array.from({ length: 501 }, (_, i) => ({ time: NOW - i, session: String(i) }) as NotificationRecord).reverse()
    const pruned = pruneNotifications([{ time: NOW - 31 * DAY, session: 'old' } as NotificationRecord, ...list], NOW)
    expect(pruned).toHaveLength(500)
    expect(pruned[0].session).toBe('499')
  })

  it('prunes the stored list once at start, keeping the fresh records', async () => {
    const fresh: NotificationRecord = { directory: '/w', time: NOW - DAY, viewed: false, type: 'turn-complete', session: 'fresh' }
    const { notifications, platform } = await setup({
      stored: [{ directory: '/w', time: NOW - 40 * DAY, viewed: false, type: 'error', session: 'old' }, fresh],
    })
    expect(notifications.session.all('old')).toEqual([])
    expect(notifications.session.all('fresh')).toEqual([fresh])
    expect(JSON.parse(platform.files['quenra.global.dat'].notification)).toEqual({ list: [fresh] })
  })
})
