// The start-up values the host puts on `window.__ZELVO__` before the page runs.

export interface ZelvoGlobal {
  /** The local agent server's port. */
  port?: number
  /** Set once the server answers; the host may set it after the page has started. */
  serverReady?: boolean
  updaterEnabled?: boolean
}

export function zelvoGlobal(): ZelvoGlobal | undefined {
  return (globalThis as { __ZELVO__?: ZelvoGlobal }).__ZELVO__
}
