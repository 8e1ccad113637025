// A scriptable stand-in for the desktop services, for tests.
import { vi } from 'vitest'
import type { DesktopServices, PostedNotification, StoreHandle } from './desktop_services'

type S = DesktopServices

export function fakeStore(entries: Record<string, unknown> = {}) {
  const data = new Map(Object.entries(entries))
  const handle = {
    get: vi.fn<StoreHandle['get']>(async (key) => data.get(key)),
    set: vi.fn<StoreHandle['set']>(async (key, value) => void data.set(key, value)),
    delete: vi.fn<StoreHandle['delete']>(async (key) => data.delete(key)),
    clear: vi.fn<StoreHandle['clear']>(async () => data.clear()),
    keys: vi.fn<StoreHandle['keys']>(async () => [...data.keys()]),
    length: vi.fn<StoreHandle['length']>(async () => data.size),
  }
  return { handle, data }
}

export function fakeServices(os = 'linux') {
  const listeners = new Map<string, (payload: unknown) => void>()
  const services = {
    osType: vi.fn<S['osType']>(() => os),
    dialog: {
      open: vi.fn<S['dialog']['open']>(async () => null),
      save: vi.fn<S['dialog']['save']>(async () => null),
      message: vi.fn<S['dialog']['message']>(async () => {}),
      ask: vi.fn<S['dialog']['ask']>(async () => true),
    },
    shell: { open: vi.fn<S['shell']['open']>(async () => {}) },
    store: { load: vi.fn<S['store']['load']>(async () => fakeStore().handle) },
    secret: {
      protect: vi.fn<S['secret']['protect']>(async (value) => value),
      unprotect: vi.fn<S['secret']['unprotect']>(async (value) => ({ value, protected: false })),
    },
    notification: {
      isPermissionGranted: vi.fn<S['notification']['isPermissionGranted']>(async () => true),
      permission: vi.fn<S['notification']['permission']>(() => 'default'),
      requestPermission: vi.fn<S['notification']['requestPermission']>(async () => 'granted'),
      post: vi.fn<S['notification']['post']>((): PostedNotification => ({ onclick: null, close: vi.fn() })),
    },
    window: {
      isFocused: vi.fn<S['window']['isFocused']>(async () => false),
      show: vi.fn<S['window']['show']>(async () => {}),
      unminimize: vi.fn<S['window']['unminimize']>(async () => {}),
      setFocus: vi.fn<S['window']['setFocus']>(async () => {}),
      onDragDropEvent: vi.fn<S['window']['onDragDropEvent']>(async (handler) => {
        listeners.set('drag', handler as (payload: unknown) => void)
        return () => {}
      }),
    },
    http: {
      fetch: vi.fn<S['http']['fetch']>(async () => 1),
      fetchSend: vi.fn<S['http']['fetchSend']>(async () => ({
        status: 200,
        statusText: 'OK',
        url: 'http://127.0.0.1/x',
        headers: [],
        rid: 2,
      })),
      fetchReadBody: vi.fn<S['http']['fetchReadBody']>(async () => ({ data: new Uint8Array(), done: true })),
      fetchCancel: vi.fn<S['http']['fetchCancel']>(async () => {}),
    },
    event: {
      listen: vi.fn(async (event: string, handler: (payload: never) => void) => {
        listeners.set(event, handler as (payload: unknown) => void)
        return () => {}
      }),
    },
    deepLink: {
      onOpenUrl: vi.fn<S['deepLink']['onOpenUrl']>(async (handler) => {
        listeners.set('deep-link', handler as (payload: unknown) => void)
        return () => {}
      }),
    },
    updater: { check: vi.fn<S['updater']['check']>(async () => null) },
    process: { restart: vi.fn<S['process']['restart']>(async () => {}) },
    menu: { setAppMenu: vi.fn<S['menu']['setAppMenu']>(async () => {}) },
    host: {
      killSidecar: vi.fn<S['host']['killSidecar']>(async () => {}),
      installCli: vi.fn<S['host']['installCli']>(async () => '/usr/local/bin/quenra'),
    },
  } satisfies DesktopServices
  const emit = (source: string, payload: unknown) => listeners.get(source)?.(payload)
  return { services, emit }
}
