// The desktop framework's services as this page uses them. Everything the shell asks of the host
// goes through one object of this shape, so the shell can be exercised against a fake in tests and
// the real object is built once from the framework's page bridge (weft_services.ts).

import type { SecretProtector } from './protected_storage'

export type OsType = 'linux' | 'windows' | 'macos' | 'ios' | 'android' | string

export interface OpenDialogOptions {
  directory?: boolean
  multiple?: boolean
  title?: string
}

export interface SaveDialogOptions {
  title?: string
  defaultPath?: string
}

export interface MessageDialogOptions {
  title?: string
  kind?: 'info' | 'warning' | 'error'
}

/** One loaded store file of the store service. Values are JSON values; the page passes texts. */
export interface StoreHandle {
  get(key: string): Promise<unknown>
  set(key: string, value: unknown): Promise<void>
  delete(key: string): Promise<unknown>
  clear(): Promise<void>
  keys(): Promise<string[]>
  length(): Promise<number>
}

export interface HttpRequest {
  method: string
  url: string
  headers: [string, string][]
  body: Uint8Array | null
}

export interface HttpResponseHead {
  status: number
  statusText: string
  url: string
  headers: [string, string][]
  rid: number
}

export interface HttpBodyChunk {
  data: Uint8Array
  done: boolean
}

/** What the updater service found: the release's version and its two remaining steps. */
export interface UpdateHandle {
  version: string
  download(): Promise<void>
  install(): Promise<void>
}

/** A notification posted through the page-global `Notification` object of the notification service. */
export interface PostedNotification {
  onclick: ((event: Event) => void) | null
  close(): void
}

export type DragDropEvent = { type: 'enter'; paths?: string[] } | { type: 'over' } | { type: 'drop'; paths?: string[] } | { type: 'leave' }

export type MenuItemSpec =
  | {
      standard:
        'about' | 'separator' | 'hide' | 'hide-others' | 'show-all' | 'quit' | 'undo' | 'redo' | 'cut' | 'copy' | 'paste' | 'select-all'
    }
  | { text: string; enabled?: boolean; action: () => void }

export interface SubmenuSpec {
  text: string
  items: MenuItemSpec[]
}

export type Unlisten = () => void

export interface DesktopServices {
  /** The operating-system type the OS service placed in the page. */
  osType(): OsType
  dialog: {
    open(options: OpenDialogOptions): Promise<string | string[] | null>
    save(options: SaveDialogOptions): Promise<string | null>
    message(text: string, options: MessageDialogOptions): Promise<void>
    ask(text: string, options: MessageDialogOptions): Promise<boolean>
  }
  shell: { open(path: string): Promise<void> }
  store: { load(path: string): Promise<StoreHandle> }
  secret: SecretProtector
  notification: {
    isPermissionGranted(): Promise<boolean>
    /** The page `Notification` permission when already decided ("granted" / "denied"), else "default". */
    permission(): NotificationPermission
    requestPermission(): Promise<NotificationPermission>
    post(title: string, options: { body: string; icon: string }): PostedNotification
  }
  window: {
    isFocused(): Promise<boolean>
    show(): Promise<void>
    unminimize(): Promise<void>
    setFocus(): Promise<void>
    onDragDropEvent(handler: (event: DragDropEvent) => void): Promise<Unlisten>
  }
  http: {
    fetch(request: HttpRequest): Promise<number>
    fetchSend(rid: number): Promise<HttpResponseHead>
    fetchReadBody(rid: number): Promise<HttpBodyChunk>
    fetchCancel(rid: number): Promise<void>
  }
  event: { listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> }
  deepLink: { onOpenUrl(handler: (urls: string[]) => void): Promise<Unlisten> }
  updater: { check(): Promise<UpdateHandle | null> }
  process: { restart(): Promise<void> }
  menu: { setAppMenu(submenus: SubmenuSpec[]): Promise<void> }
  host: {
    killSidecar(): Promise<void>
    installCli(): Promise<string>
  }
}
