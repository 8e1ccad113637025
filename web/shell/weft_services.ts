// DesktopServices over the framework's page bridge (`window.__WEFT__`). Each member is one service
// command by its name; the argument shapes are the services' own.
import type {
  DesktopServices,
  DragDropEvent,
  HttpBodyChunk,
  HttpResponseHead,
  MenuItemSpec,
  StoreHandle,
  Unlisten,
  UpdateHandle,
} from './desktop_services'

interface WeftCore {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>
}

interface WeftGlobal {
  core: WeftCore
  // Listeners live in the page; the host delivers events to them by name.
  event: { listen(event: string, handler: (e: { payload: unknown }) => void): Promise<() => void> }
  os?: { type?: () => string }
}

function weft(): WeftGlobal {
  const w = (window as unknown as { __WEFT__?: WeftGlobal }).__WEFT__
  if (!w?.core) throw new Error('The desktop framework bridge is missing from this page')
  return w
}

function invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return weft().core.invoke(cmd, args) as Promise<T>
}

async function listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  return weft().event.listen(event, (e) => handler(e.payload as T))
}

function bytesToBase64(bytes: Uint8Array): string {
  let text = ''
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000))
  return btoa(text)
}

function base64ToBytes(data: string): Uint8Array {
  const text = atob(data)
  const bytes = new Uint8Array(text.length)
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i)
  return bytes
}

function storeHandle(rid: number): StoreHandle {
  return {
    get: async (key) => {
      const [value, exists] = await invoke<[unknown, boolean]>('plugin:store|get', { rid, key })
      return exists ? value : undefined
    },
    set: (key, value) => invoke('plugin:store|set', { rid, key, value }),
    delete: (key) => invoke('plugin:store|delete', { rid, key }),
    clear: () => invoke('plugin:store|clear', { rid }),
    keys: () => invoke('plugin:store|keys', { rid }),
    length: () => invoke('plugin:store|length', { rid }),
  }
}

function menuItem(item: MenuItemSpec, actions: Map<string, () => void>): unknown {
  if ('standard' in item) return { item: item.standard }
  const id = `menu-${actions.size}`
  actions.set(id, item.action)
  return { id, text: item.text, enabled: item.enabled ?? true }
}

export function weftServices(): DesktopServices {
  return {
    osType: () => weft().os?.type?.() ?? 'linux',
    dialog: {
      open: (options) => invoke('plugin:dialog|open', { options }),
      save: (options) => invoke('plugin:dialog|save', { options }),
      message: (message, options) => invoke('plugin:dialog|message', { message, ...options }),
      ask: (message, options) => invoke('plugin:dialog|ask', { message, ...options }),
    },
    shell: { open: (path) => invoke('plugin:shell|open', { path }) },
    store: {
      load: async (path) => storeHandle(await invoke<number>('plugin:store|load', { path })),
    },
    secret: {
      protect: (value) => invoke('plugin:secret|protect', { value }),
      unprotect: (value) => invoke('plugin:secret|unprotect', { value }),
    },
    notification: {
      isPermissionGranted: () => invoke('plugin:notification|is_permission_granted'),
      permission: () => (typeof Notification === 'undefined' ? 'default' : Notification.permission),
      requestPermission: () => Notification.requestPermission(),
      post: (title, options) => new Notification(title, options),
    },
    window: {
      isFocused: () => invoke('plugin:window|is_focused', { label: 'main' }),
      show: () => invoke('plugin:window|show', { label: 'main' }),
      unminimize: () => invoke('plugin:window|unminimize', { label: 'main' }),
      setFocus: () => invoke('plugin:window|set_focus', { label: 'main' }),
      onDragDropEvent: async (handler) => {
        const off = await Promise.all([
          listen<{ paths?: string[] }>('weft://drag-enter', (p) => handler({ type: 'enter', paths: p?.paths })),
          listen('weft://drag-over', () => handler({ type: 'over' })),
          listen<{ paths?: string[] }>('weft://drag-drop', (p) => handler({ type: 'drop', paths: p?.paths } as DragDropEvent)),
          listen('weft://drag-leave', () => handler({ type: 'leave' })),
        ])
        return () => off.forEach((f) => f())
      },
    },
    http: {
      fetch: (r) =>
        invoke('plugin:http|fetch', {
          clientConfig: { method: r.method, url: r.url, headers: r.headers, data: r.body ? bytesToBase64(r.body) : null },
        }),
      fetchSend: (rid) => invoke<HttpResponseHead>('plugin:http|fetch_send', { rid }),
      fetchReadBody: async (rid): Promise<HttpBodyChunk> => {
        const chunk = await invoke<{ data: string; end: boolean }>('plugin:http|fetch_read_body', { rid })
        return { data: base64ToBytes(chunk.data ?? ''), done: chunk.end }
      },
      fetchCancel: (rid) => invoke('plugin:http|fetch_cancel', { rid }),
    },
    event: { listen },
    deepLink: {
      onOpenUrl: (handler) => listen<string[]>('deep-link://new-url', handler),
    },
    updater: {
      check: async () => {
        const found = await invoke<{ rid: number; version: string } | null>('plugin:updater|check')
        if (!found) return null
        const handle: UpdateHandle = {
          version: found.version,
          download: () => invoke('plugin:updater|download', { rid: found.rid }),
          install: () => invoke('plugin:updater|install', { rid: found.rid }),
        }
        return handle
      },
    },
    process: { restart: () => invoke('plugin:process|restart') },
    menu: {
      setAppMenu: async (submenus) => {
        const actions = new Map<string, () => void>()
        const items = submenus.map((s) => ({ text: s.text, items: s.items.map((i) => menuItem(i, actions)) }))
        // Menu item clicks arrive as the event "menu://action" with the item's id (macOS only).
        await listen<string>('menu://action', (id) => actions.get(String(id))?.())
        const [rid] = await invoke<[number]>('plugin:menu|new', { kind: 'Menu', options: { items } })
        await invoke('plugin:menu|set_as_app_menu', { rid })
      },
    },
    host: {
      killSidecar: () => invoke('kill_sidecar'),
      installCli: () => invoke('install_cli'),
    },
  }
}
