// Reads a server-sent event stream and keeps it open: failed connections are retried with a
// doubling delay, and a stream the server ends cleanly is opened again, because the page has no
// other way to learn about server changes once the stream is gone. Whatever the server sends, a
// reconnection waits at least `MIN_RETRY_MS`: a server that closes at once must not make the page
// reconnect in a tight loop.
import { ignoreFailure } from '../shell/ignore_failure'
import { createSseParser, MAX_EVENT_CHARS } from './sse_parser'

export interface SseOptions {
  /** Builds the request of one connection attempt; `lastEventId` is the last id seen so far. */
  request: (lastEventId: string | undefined) => Request
  fetch: (request: Request) => Promise<Response>
  signal?: AbortSignal
  /** Base delay before a reconnection, replaced by the server's positive `retry:` value. */
  defaultRetryMs?: number
  maxRetryMs?: number
  /** The longest event taken in, in characters; a longer one drops the connection. */
  maxEventChars?: number
  /** Waits between attempts; replaced in tests. Resolves early when the signal aborts. */
  sleep?: (ms: number, signal?: AbortSignal) => Promise<void>
}

// Decoding options made once: each call would otherwise convert a new options object.
const STREAMING = { stream: true }

/** The shortest wait between two connection attempts of one stream. */
export const MIN_RETRY_MS = 1000

/** Wait before attempt n+1 after n failed attempts: base doubled per attempt, capped, never below the floor. */
export function retryDelay(base: number, attempt: number, max: number): number {
  return Math.max(MIN_RETRY_MS, Math.min(base * 2 ** Math.max(0, attempt - 1), max))
}

function defaultSleep(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    if (signal?.aborted) return resolve()
    const timer = setTimeout(done, ms)
    function done() {
      clearTimeout(timer)
      signal?.removeEventListener('abort', done)
      resolve()
    }
    signal?.addEventListener('abort', done, { once: true })
  })
}

function parseData(text: string): unknown {
  try {
    return JSON.parse(text)
  } catch {
    return text
  }
}

/**
 * Yields the data of every event (parsed as JSON, else the raw text) until the signal aborts.
 * Failures are never reported to the reader. A connection that delivered at least one event with data
 * counts as healthy and starts the back-off from the beginning again; comments and `retry:` lines
 * alone do not, so a server that only sends those and closes still meets a growing delay.
 */
export async function* readEventStream(options: SseOptions): AsyncGenerator<unknown, void, undefined> {
  const max = options.maxRetryMs ?? 30_000
  const sleep = options.sleep ?? defaultSleep
  const signal = options.signal
  const maxEventChars = options.maxEventChars ?? MAX_EVENT_CHARS
  let base = options.defaultRetryMs ?? 3000
  let lastEventId: string | undefined
  let attempt = 0

  while (!signal?.aborted) {
    attempt++
    let healthy = false
    try {
      const response = await options.fetch(options.request(lastEventId))
      if (!response.ok) throw new Error(`SSE failed: ${response.status} ${response.statusText}`)
      if (!response.body) throw new Error('No body in SSE response')
      // Decoded here rather than through a TextDecoderStream: a piped transform costs a chain of
      // promises per piece in WebKit, whose streams are written in script.
      const reader = response.body.getReader()
      const decoder = new TextDecoder()
      const parser = createSseParser(maxEventChars)
      const cancel = () => void reader.cancel().catch(ignoreFailure)
      signal?.addEventListener('abort', cancel, { once: true })
      try {
        for (;;) {
          const { done, value } = await reader.read()
          if (done) break
          for (const event of parser.push(decoder.decode(value, STREAMING))) {
            if (event.id !== undefined) lastEventId = event.id
            if (event.retry !== undefined) base = event.retry
            if (event.data === undefined) continue
            healthy = true
            yield parseData(event.data)
          }
          const refused = parser.refused()
          if (refused) {
            // Reconnecting after it rather than at it: the server would send the same event again.
            if (refused.id !== undefined) lastEventId = refused.id
            console.warn(`[SSE] Dropped an event of more than ${maxEventChars} characters; reconnecting`)
            break
          }
        }
      } finally {
        signal?.removeEventListener('abort', cancel)
        // Also ends the body when the reader stops iterating early.
        cancel()
      }
    } catch {
      // Retried below like a clean end; the reader never sees connection failures.
    }
    if (signal?.aborted) return
    if (healthy) attempt = 1
    await sleep(retryDelay(base, attempt, max), signal)
  }
}
