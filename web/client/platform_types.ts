// What the client needs of the desktop platform object. The shell's `DesktopPlatform` satisfies it.

export interface StorageAdapter {
  getItem(key: string): Promise<string | null>
  setItem(key: string, value: string): Promise<void>
  removeItem(key: string): Promise<void>
}

export interface ClientPlatform {
  platform: string
  fetch?: (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>
  storage?: (name?: string) => StorageAdapter
  notify(title: string, description?: string, href?: string): Promise<void> | void
}

export interface ToastOptions {
  title?: string
  description?: string
  variant?: string
}

export type PushToast = (options: ToastOptions | string) => unknown
