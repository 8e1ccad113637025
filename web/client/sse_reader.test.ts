// @vitest-environment node
import { createServer } from 'node:http'
import type { AddressInfo } from 'node:net'
import { describe, expect, it, vi } from 'vitest'
import { createSseParser, MAX_EVENT_CHARS, type SseEvent } from './sse_parser'
import { MIN_RETRY_MS, readEventStream, retryDelay } from './sse_reader'
import { makeServerClient } from './make_server_client'

function body(...chunks: string[]) {
  return new ReadableStream<Uint8Array>({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(new TextEncoder().encode(chunk))
      controller.close()
    },
  })
}

describe('createSseParser', () => {
  const stream = ': hi\n\nid: 1\ndata: {"a":1}\ndata:  two\n\n\n\nretry: 2000\ndata: x\n\nid: 9\n'
  const whole = createSseParser().push(stream)

  it.each([
    [
      'joins data lines, reads id and retry, and skips other fields',
      'data: {"a":1}\ndata:  two\nid: 7\nretry: 1000\nevent: x\n\n',
      [{ data: '{"a":1}\ntwo', id: '7', retry: 1000 }],
    ],
    ['drops a retry value of zero or less', 'retry: 0\n\nretry: -50\n\nretry: 1\n\n', [{}, {}, { retry: 1 }]],
    ['does not take a carriage return as a line end', 'data: a\r\n\r\n', []],
  ])('%s', (_name, text, events) => {
    expect(createSseParser().push(text)).toEqual(events)
  })

  it('cuts a stream into the same events wherever its pieces end', () => {
    expect(whole).toEqual([{}, { id: '1', data: '{"a":1}\ntwo' }, {}, { retry: 2000, data: 'x' }])
    for (let cut = 0; cut <= stream.length; cut++) {
      for (let second = cut; second <= stream.length; second += 3) {
        const parser = createSseParser()
        const events = [stream.slice(0, cut), stream.slice(cut, second), stream.slice(second)].flatMap((piece) => parser.push(piece))
        expect(events, `pieces cut at ${cut} and ${second}`).toEqual(whole)
        expect(parser.rest()).toBe('id: 9\n')
      }
    }
  })

  it.each([
    ['at the bound, in one piece', 'data: ' + 'x'.repeat(94), [100], false],
    ['one past the bound, in one piece', 'data: ' + 'x'.repeat(95), [101], true],
    ['at the bound, in pieces', 'data: ' + 'x'.repeat(94), [3, 50, 47], false],
    ['one past the bound, in pieces, never ended', 'data: ' + 'x'.repeat(95), [3, 50, 48], true],
  ])('an event %s', (_name, text, cuts, refused) => {
    const parser = createSseParser(100)
    const wire = `${text}\n\n`
    const events: SseEvent[] = []
    let at = 0
    for (const size of [...cuts, 2]) {
      events.push(...parser.push(wire.slice(at, at + size)))
      at += size
    }
    expect(parser.refused() !== undefined).toBe(refused)
    expect(events).toEqual(refused ? [] : [{ data: 'x'.repeat(94) }])
    // Once refused, nothing more is taken in.
    if (refused) expect(parser.push('data: 1\n\n')).toEqual([])
  })
})

describe('retryDelay', () => {
  it('doubles from the base up to the cap', () => {
    expect([1, 2, 3, 4, 5, 6, 7].map((n) => retryDelay(1000, n, 30000))).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000])
  })
  it('never goes below the floor', () => {
    expect([0, -5, 1].map((base) => retryDelay(base, 1, 30000))).toEqual([MIN_RETRY_MS, MIN_RETRY_MS, MIN_RETRY_MS])
  })
})

describe('readEventStream', () => {
  it('yields JSON or raw text, sends Last-Event-ID, and reopens a stream the server ended cleanly', async () => {
    const answers = [
      () => new Response(body('id: 1\ndata: {"n":1}\n\n', 'data: not json\n\n')),
      () => new Response(body('data: {"n":2}\n\n')),
    ]
    const seen: (string | null)[] = []
    const controller = new AbortController()
    const fetch = vi.fn(async (request: Request) => {
      seen.push(request.headers.get('Last-Event-ID'))
      return answers.shift()!()
    })
    const delays: number[] = []
    const stream = readEventStream({
      request: (id) => new Request('http://x/e', { headers: id ? { 'Last-Event-ID': id } : {} }),
      fetch,
      signal: controller.signal,
      sleep: async (ms) => void delays.push(ms),
    })
    const values: unknown[] = []
    for await (const value of stream) {
      values.push(value)
      if (values.length === 3) controller.abort()
    }
    expect(values).toEqual([{ n: 1 }, 'not json', { n: 2 }])
    expect(seen).toEqual([null, '1'])
    expect(delays).toEqual([3000])
  })

  it('backs off from the server retry value while failing, and starts over after a healthy connection', async () => {
    vi.useFakeTimers()
    try {
      const script: (() => Response)[] = [
        () => new Response(body('retry: 1000\n\n'), { status: 200 }),
        ...Array.from({ length: 7 }, () => () => new Response('', { status: 503, statusText: 'Unavailable' })),
        () => new Response(body('data: {"ok":true}\n\n')),
        () => new Response('', { status: 503 }),
      ]
      const times: number[] = []
      const controller = new AbortController()
      const start = Date.now()
      const fetch = vi.fn(async () => {
        times.push(Date.now() - start)
        const next = script.shift()
        if (!next) {
          controller.abort()
          throw new TypeError('Failed to fetch')
        }
        return next()
      })
      const values: unknown[] = []
      const done = (async () => {
        for await (const value of readEventStream({ request: () => new Request('http://x/e'), fetch, signal: controller.signal }))
          values.push(value)
      })()
      await vi.runAllTimersAsync()
      await done
      const gaps = times.slice(1).map((t, i) => t - times[i])
      // healthy, then 7 failures (1 s, 2 s ... 30 s), the healthy one, then back to 1 s
      expect(gaps).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000, 1000, 2000])
      expect(values).toEqual([{ ok: true }])
    } finally {
      vi.useRealTimers()
    }
  })

  it('sends nothing until iterated and streams through the client', async () => {
    const fetch = vi.fn(async () => new Response(body('data: {"payload":{"type":"x"}}\n\n')))
    const controller = new AbortController()
    const client = makeServerClient({ baseUrl: 'http://x', fetch, signal: controller.signal })
    const { stream } = await client.global.event()
    expect(fetch).not.toHaveBeenCalled()
    for await (const value of stream) {
      expect(value).toEqual({ payload: { type: 'x' } })
      controller.abort()
    }
    const request = (fetch.mock.calls as unknown as Request[][])[0][0]
    expect(request.url).toBe('http://x/global/event')
    expect(request.headers.get('content-type')).toBeNull()
  })

  describe('an event longer than the bound', () => {
    const BOUND = 4096
    const PIECE = 256
    /**
     * The first connection: one event, then `oversized` handed out piece by piece as the reader pulls
     * (a line without end goes on well past the bound, then the body ends), counting what was pulled.
     * Every later connection sends one event, whose Last-Event-ID is kept.
     */
    function server(oversized: (piece: number) => string | undefined) {
      const state = { pulled: 0, cancelled: false, lastEventIds: [] as (string | null)[] }
      let connections = 0
      let pieces = 0
      const fetch = async (request: Request) => {
        state.lastEventIds.push(request.headers.get('Last-Event-ID'))
        if (connections++ > 0) return new Response(body(`id: 9\ndata: {"n":"after"}\n\n`))
        return new Response(
          new ReadableStream<Uint8Array>({
            pull(controller) {
              const text = pieces++ === 0 ? 'id: 1\ndata: {"n":"before"}\n\n' : oversized(pieces - 2)
              if (text === undefined) return controller.close()
              state.pulled += text.length
              controller.enqueue(new TextEncoder().encode(text))
            },
            cancel() {
              state.cancelled = true
            },
          }),
        )
      }
      return { state, fetch }
    }
    const endless = (head: string, piece: string) => (n: number) => (n > (BOUND * 64) / PIECE ? undefined : n === 0 ? head : piece)

    it.each([
      ['a data line without end, in many pieces', endless('id: 2\ndata: "', 'x'.repeat(PIECE)), '2'],
      ['an event of data lines without a blank line', endless('id: 2\n', 'data: x\n'.repeat(PIECE / 8)), '2'],
      ['a comment without end, naming no id', endless(': ', 'y'.repeat(PIECE)), '1'],
      [
        'a whole event past the bound in one piece',
        endless(`id: 2\ndata: "${'z'.repeat(BOUND)}"\n\n`, 'id: 3\ndata: {"n":"not taken"}\n\n'),
        '2',
      ],
    ])('%s is dropped, and the stream reconnects after it', async (_name, oversized, resumeAfter) => {
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
      const { state, fetch } = server(oversized)
      const controller = new AbortController()
      const delays: number[] = []
      const values: unknown[] = []
      try {
        for await (const value of readEventStream({
          request: (id) => new Request('http://x/e', { headers: id ? { 'Last-Event-ID': id } : {} }),
          fetch,
          signal: controller.signal,
          maxEventChars: BOUND,
          sleep: async (ms) => void delays.push(ms),
        })) {
          values.push(value)
          if (values.length === 2) controller.abort()
        }
        expect(warn).toHaveBeenCalledOnce()
        expect(warn.mock.calls[0][0]).toMatch(/^\[SSE\] Dropped an event of more than 4096 characters/)
      } finally {
        warn.mockRestore()
      }
      expect(values).toEqual([{ n: 'before' }, { n: 'after' }])
      // Let go within a piece or two of the bound: the body's queue may hold one piece ahead.
      expect(state.pulled).toBeLessThanOrEqual(BOUND + 3 * PIECE)
      expect(state.cancelled).toBe(true)
      expect(state.lastEventIds).toEqual([null, resumeAfter])
      expect(delays).toEqual([3000])
    })

    it('admits the largest event the server sends: a part with a 20 MB attachment as a data URL', async () => {
      const url = `data:image/png;base64,${'A'.repeat(Math.ceil((20 * 1024 * 1024) / 3) * 4)}`
      const wire = `data: {"payload":{"type":"message.part.updated","properties":{"part":{"url":"${url}"}}}}\n\n`
      const controller = new AbortController()
      const size = 1 << 20
      const pieces = Array.from({ length: Math.ceil(wire.length / size) }, (_, i) => wire.slice(i * size, (i + 1) * size))
      for await (const value of readEventStream({
        request: () => new Request('http://x/e'),
        fetch: async () => new Response(body(...pieces)),
        signal: controller.signal,
      })) {
        expect((value as { payload: { properties: { part: { url: string } } } }).payload.properties.part.url).toBe(url)
        controller.abort()
      }
      expect(controller.signal.aborted).toBe(true)
      expect(MAX_EVENT_CHARS).toBeLessThan(64 * 1024 * 1024)
    })
  })

  // A real server on the loopback interface answers every connection the same way and closes it;
  // the waits the reader asks for between four connections are what the table checks.
  it.each([
    ['retry 0 and close', 'retry: 0\n\n', [3000, 6000, 12000]],
    ['negative retry and close', 'retry: -100\n\n', [3000, 6000, 12000]],
    ['comment only and close', ': ping\n\n', [3000, 6000, 12000]],
    ['retry 0 with an event and close', 'retry: 0\n\ndata: {}\n\n', [3000, 3000, 3000]],
    ['retry 1 with an event and close', 'retry: 1\ndata: {}\n\n', [MIN_RETRY_MS, MIN_RETRY_MS, MIN_RETRY_MS]],
    ['retry 1 and close', 'retry: 1\n\n', [MIN_RETRY_MS, MIN_RETRY_MS, MIN_RETRY_MS]],
  ])('waits between reconnections to a server that sends %s', async (_name, answer, expected) => {
    let connections = 0
    const server = createServer((_request, response) => {
      connections++
      response.writeHead(200, { 'content-type': 'text/event-stream' })
      response.end(answer)
    })
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve))
    const { port } = server.address() as AddressInfo
    const controller = new AbortController()
    const delays: number[] = []
    try {
      const stream = readEventStream({
        request: () => new Request(`http://127.0.0.1:${port}/event`),
        fetch: (request) => fetch(request),
        signal: controller.signal,
        sleep: async (ms) => {
          delays.push(ms)
          if (delays.length === expected.length) controller.abort()
        },
      })
      for await (const value of stream) void value
    } finally {
      server.closeAllConnections()
      await new Promise((resolve) => server.close(resolve))
    }
    expect(delays).toEqual(expected)
    expect(connections).toBe(expected.length)
  })
})
