// Reads a server-sent event stream and keeps it open: failed connections are retried with a
// doubling delay, and a stream the server ends cleanly is opened again, because the page has no
// other way to learn about server changes once the stream is gone. Whatever the server sends, a
// reconnection waits at least `MIN_RETRY_MS`: a server that closes at once must not make the page
// reconnect in a tight loop.
import { ignoreFailure } from '../shell/ignore_failure'

export interface SseOptions {
  /** Builds the request of one connection attempt; `lastEventId` is the last id seen so far. */
  request: (lastEventId: string | undefined) => Request
  fetch: (request: Request) => Promise<Response>
  signal?: AbortSignal
  /** Base delay before a reconnection, replaced by the server's positive `retry:` value. */
  defaultRetryMs?: number
  maxRetryMs?: number
  /** Waits between attempts; replaced in tests. Resolves early when the signal aborts. */
  sleep?: (ms: number, signal?: AbortSignal) => Promise<void>
}

/** The shortest wait between two connection attempts of one stream. */
export const MIN_RETRY_MS = 1000

export interface SseEvent {
  data?: string
  id?: string
  retry?: number
}

/** Splits complete events off the front of the buffer; the unfinished rest stays in `rest`. */
export function parseSseChunk(buffer: string): { events: SseEvent[]; rest: string } {
  const events: SseEvent[] = []
  const blocks = buffer.split('\n\n')
  const rest = blocks.pop() ?? ''
  for (const block of blocks) {
    const data: string[] = []
    const event: SseEvent = {}
    for (const line of block.split('\n')) {
      if (line.startsWith('data:')) data.push(line.replace(/^data:\s*/, ''))
      else if (line.startsWith('id:')) event.id = line.replace(/^id:\s*/, '')
      else if (line.startsWith('retry:')) {
        const value = Number.parseInt(line.replace(/^retry:\s*/, ''), 10)
        // Zero or less would mean reconnecting with no pause at all.
        if (value > 0) event.retry = value
      }
    }
    if (data.length) event.data = data.join('\n')
    events.push(event)
  }
  return { events, rest }
}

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
      const reader = response.body.pipeThrough(new TextDecoderStream()).getReader()
      const cancel = () => void reader.cancel().catch(ignoreFailure)
      signal?.addEventListener('abort', cancel, { once: true })
      try {
        let buffer = ''
        for (;;) {
          const { done, value } = await reader.read()
          if (done) break
          buffer += value
          const { events, rest } = parseSseChunk(buffer)
          buffer = rest
          for (const event of events) {
            if (event.id !== undefined) lastEventId = event.id
            if (event.retry !== undefined) base = event.retry
            if (event.data === undefined) continue
            healthy = true
            yield parseData(event.data)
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
