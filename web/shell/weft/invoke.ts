// The one door from the page to the desktop framework: every service module calls through here.

export type InvokeArgs = Record<string, unknown>

export interface WeftCore {
  invoke<T>(cmd: string, args?: InvokeArgs): Promise<T>
}

export interface WeftEventApi {
  // Listeners live in the page; the host delivers events to them by name.
  listen(event: string, handler: (event: { event: string; id: number; payload: unknown }) => void): Promise<() => void>
}

export interface WeftWindowHandle {
  setTheme?: (theme: 'light' | 'dark' | null) => Promise<unknown> | unknown
}

export interface WeftGlobal {
  core: WeftCore
  event: WeftEventApi
  window?: { getCurrentWindow?: () => WeftWindowHandle | undefined }
  [member: string]: unknown
}

export function weftGlobal(): WeftGlobal | undefined {
  return (globalThis as { __WEFT__?: WeftGlobal }).__WEFT__
}

export const isDesktop = (): boolean => weftGlobal() !== undefined

export function invoke<T>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  const weft = weftGlobal()
  if (!weft) return Promise.reject('The desktop framework is not available: open this page in the Korth app.')
  return weft.core.invoke<T>(cmd, args)
}

// "plugin:<service>|<command>"
export const pluginInvoke = <T>(service: string, command: string, args: InvokeArgs = {}): Promise<T> =>
  invoke<T>(`plugin:${service}|${command}`, args)
