// DesktopServices over the framework's typed service modules (./weft).
import type { DesktopServices, DragDropEvent, MenuItemSpec, StoreHandle } from './desktop_services'
import * as deepLink from './weft/deep_link'
import * as dialog from './weft/dialog'
import * as event from './weft/event'
import * as http from './weft/http'
import { invoke, pluginInvoke } from './weft/invoke'
import * as notification from './weft/notification'
import * as os from './weft/os'
import * as process from './weft/process'
import * as secret from './weft/secret'
import * as shell from './weft/shell'
import { Store } from './weft/store'
import * as updater from './weft/updater'
import * as win from './weft/window'

const listen = <T>(name: string, handler: (payload: T) => void) => event.listen<T>(name, (e) => handler(e.payload))

function storeHandle(store: Store): StoreHandle {
  return {
    get: (key) => store.get(key),
    set: store.set,
    delete: store.delete,
    clear: store.clear,
    keys: store.keys,
    length: store.length,
  }
}

async function onDragDropEvent(handler: (e: DragDropEvent) => void) {
  type Paths = { paths?: string[] }
  const off = await Promise.all([
    listen<Paths>(event.DRAG_ENTER, (p) => handler({ type: 'enter', paths: p?.paths })),
    listen(event.DRAG_OVER, () => handler({ type: 'over' })),
    listen<Paths>(event.DRAG_DROP, (p) => handler({ type: 'drop', paths: p?.paths })),
    listen(event.DRAG_LEAVE, () => handler({ type: 'leave' })),
  ])
  return () => off.forEach((f) => f())
}

function menuItem(item: MenuItemSpec, actions: Map<string, () => void>): unknown {
  if ('standard' in item) return { item: item.standard }
  const id = `menu-${actions.size}`
  actions.set(id, item.action)
  return { id, text: item.text, enabled: item.enabled ?? true }
}

export function weftServices(): DesktopServices {
  return {
    osType: () => os.type() ?? 'linux',
    dialog: {
      open: dialog.open,
      save: dialog.save,
      message: dialog.message,
      ask: dialog.ask,
    },
    shell: { open: shell.open },
    store: { load: async (path) => storeHandle(await Store.load(path)) },
    secret: { protect: secret.protect, unprotect: secret.unprotect },
    notification: {
      isPermissionGranted: notification.isPermissionGranted,
      // The page-global Notification is the notification service's own (its page script installs it).
      permission: () => (typeof Notification === 'undefined' ? 'default' : Notification.permission),
      requestPermission: () => Notification.requestPermission(),
      post: (title, options) => new Notification(title, options),
    },
    window: {
      isFocused: () => win.isFocused(),
      show: () => win.show(),
      unminimize: () => win.unminimize(),
      setFocus: () => win.setFocus(),
      onDragDropEvent,
    },
    http: {
      fetch: (r) =>
        http.fetchRequest({ method: r.method, url: r.url, headers: r.headers, data: r.body ? http.bytesToBase64(r.body) : null }),
      fetchSend: http.fetchSend,
      fetchReadBody: async (rid) => {
        const chunk = await http.fetchReadBody(rid)
        return { data: http.base64ToBytes(chunk.data ?? ''), done: chunk.end }
      },
      fetchCancel: http.fetchCancel,
    },
    event: { listen },
    deepLink: { onOpenUrl: deepLink.onOpenUrl },
    updater: { check: updater.check },
    process: { restart: process.relaunch },
    menu: {
      // Only reached on macOS, where the menu service builds real menus.
      setAppMenu: async (submenus) => {
        const actions = new Map<string, () => void>()
        const items = submenus.map((s) => ({ text: s.text, items: s.items.map((i) => menuItem(i, actions)) }))
        await listen<string>('menu://action', (id) => actions.get(String(id))?.())
        const [rid] = await pluginInvoke<[number]>('menu', 'new', { kind: 'Menu', options: { items } })
        await pluginInvoke('menu', 'set_as_app_menu', { rid })
      },
    },
    host: {
      killSidecar: () => invoke('kill_sidecar'),
      installCli: () => invoke('install_cli'),
    },
  }
}
