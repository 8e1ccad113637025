// The server URL the page starts with, computed once by the entry module.

export interface ServerUrlInputs {
  /** The page's own address. */
  location: Pick<Location, 'search' | 'hostname' | 'origin'>
  /** `window.__ZELVO__`, when the host set it. */
  zelvo?: { port?: number | string }
  /** The maker's web domain; empty when there is none. */
  webDomain: string
}

export function defaultServerUrl({ location, zelvo, webDomain }: ServerUrlInputs): string {
  const fromQuery = new URLSearchParams(location.search).get('url')
  if (fromQuery) return fromQuery
  if (webDomain && location.hostname.includes(webDomain)) return 'http://localhost:4096'
  if (zelvo) return `http://127.0.0.1:${zelvo.port}`
  return location.origin
}
