import { createClient } from '@hey-api/client-fetch'
import { QuenraClient, type ServerFetch } from './quenra_client'

export interface ServerClientOptions {
  baseUrl: string
  /** The webview's own fetch when absent; the desktop platform's `fetch` fits as it is. */
  fetch?: ServerFetch
  throwOnError?: boolean
  signal?: AbortSignal
  headers?: Record<string, string>
  /** Working directory sent with every request in the `x-quenra-directory` header. */
  directory?: string
}

/** Header value of a directory: as it is when all ASCII, else the whole text percent-encoded. */
export function directoryHeader(directory: string): string {
  // eslint-disable-next-line no-control-regex
  return /^[\u0000-\u007f]*$/.test(directory) ? directory : encodeURIComponent(directory)
}

export function makeServerClient(options: ServerClientOptions): QuenraClient {
  const { directory, fetch, headers, ...rest } = options
  const merged: Record<string, string> = { ...(headers ?? {}) }
  if (directory) {
    for (const name of Object.keys(merged)) if (name.toLowerCase() === 'x-quenra-directory') delete merged[name]
    merged['x-quenra-directory'] = directoryHeader(directory)
  }
  const transport = createClient({
    ...rest,
    headers: merged,
    // Read the page's fetch at call time, with no time limit of its own.
    fetch: fetch ?? ((request) => globalThis.fetch(request)),
  })
  return new QuenraClient({ client: transport })
}
