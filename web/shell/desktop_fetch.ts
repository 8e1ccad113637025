// `fetch` made by the host's HTTP service instead of the webview: the webview's cross-origin
// rules do not apply, the page's HTTP URL scope does.
import type { DesktopServices } from './desktop_services'
import { ignoreFailure } from './ignore_failure'

export const CANCELLED = 'Request cancelled'
const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304])

const cancelled = () => new Error(CANCELLED)

function signalOf(input: RequestInfo | URL, init?: RequestInit): AbortSignal | undefined {
  if (init?.signal) return init.signal
  return typeof Request !== 'undefined' && input instanceof Request ? input.signal : undefined
}

function mergedHeaders(request: Request, init?: RequestInit): [string, string][] {
  const headers = new Headers(init?.headers)
  // Keep what the standard request implies (a body's content type) unless init names it already.
  request.headers.forEach((value, name) => {
    if (!headers.has(name)) headers.set(name, value)
  })
  return [...headers]
}

function buildResponse(
  body: ReadableStream<Uint8Array> | null,
  head: { status: number; statusText: string; url: string; headers: [string, string][] },
): Response {
  // The Response constructor only takes 200..599; informational statuses get their status afterwards.
  const inRange = head.status >= 200 && head.status <= 599
  const response = new Response(body, {
    status: inRange ? head.status : 200,
    statusText: head.statusText,
    headers: head.headers,
  })
  Object.defineProperty(response, 'url', { value: head.url })
  if (!inRange) {
    Object.defineProperty(response, 'status', { value: head.status })
    Object.defineProperty(response, 'ok', { value: false })
  }
  return response
}

export function createDesktopFetch(http: DesktopServices['http']): typeof fetch {
  return async function desktopFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
    const signal = signalOf(input, init)
    if (signal?.aborted) throw cancelled()

    // The signal stays out of the Request: it may come from another realm than the Request type.
    const request = new Request(input, { ...init, signal: undefined })
    const headers = mergedHeaders(request, init)
    const bytes = new Uint8Array(await request.arrayBuffer())
    const body = bytes.byteLength > 0 ? bytes : null

    if (signal?.aborted) throw cancelled()
    const rid = await http.fetch({ method: request.method, url: request.url, headers, body })

    if (signal?.aborted) {
      void http.fetchCancel(rid).catch(ignoreFailure)
      throw cancelled()
    }

    let onAbort: (() => void) | undefined
    const aborted = new Promise<never>((_, reject) => {
      onAbort = () => {
        void http.fetchCancel(rid).catch(ignoreFailure)
        reject(cancelled())
      }
    })
    aborted.catch(ignoreFailure)
    signal?.addEventListener('abort', () => onAbort!(), { once: true })

    const head = await Promise.race([http.fetchSend(rid), aborted])

    if (NULL_BODY_STATUSES.has(head.status)) return buildResponse(null, head)

    let finished = false
    const stream = new ReadableStream<Uint8Array>({
      start(controller) {
        signal?.addEventListener(
          'abort',
          () => {
            if (finished) return
            finished = true
            controller.error(cancelled())
          },
          { once: true },
        )
      },
      async pull(controller) {
        try {
          const chunk = await Promise.race([http.fetchReadBody(head.rid), aborted])
          if (finished) return
          if (chunk.data.byteLength > 0) controller.enqueue(chunk.data)
          if (chunk.done) {
            finished = true
            controller.close()
          }
        } catch (error) {
          if (finished) return
          finished = true
          controller.error(error)
        }
      },
      cancel() {
        finished = true
        void http.fetchCancel(rid).catch(ignoreFailure)
      },
    })
    return buildResponse(stream, head)
  }
}
