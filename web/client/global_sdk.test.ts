// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { createRoot } from 'solid-js'
import { createGlobalSDK } from './global_sdk'

function streamOf(lines: string[], keepOpen: Promise<void>) {
  return new ReadableStream<Uint8Array>({
    async start(controller) {
      for (const line of lines) controller.enqueue(new TextEncoder().encode(line))
      await keepOpen
      controller.close()
    },
  })
}

afterEach(() => vi.unstubAllGlobals())

/** Lets the event loop turn until `done()` holds; counts turns, not time, so load cannot fail it. */
async function turnsUntil(done: () => boolean, failure: string) {
  for (let turn = 0; !done(); turn++) {
    if (turn === 1000) throw new Error(failure)
    await new Promise((resolve) => setImmediate(resolve))
  }
}

describe('GlobalSDK', () => {
  it('delivers items to listen and on listeners, skips a malformed item and isolates a throwing listener', async () => {
    let release!: () => void
    const open = new Promise<void>((r) => (release = r))
    const fetch = vi.fn(
      async () =>
        new Response(
          streamOf(
            [
              'data: {"directory":"/a","payload":{"type":"session.updated","properties":{"n":1}}}\n\n',
              'data: "not an item"\n\n',
              'data: {"payload":{"type":"global.disposed","properties":{}}}\n\n',
            ],
            open,
          ),
        ),
    )
    vi.stubGlobal('fetch', fetch)
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const seen: string[] = []
    let dispose!: () => void
    createRoot((d) => {
      dispose = d
      const sdk = createGlobalSDK('http://x', {})
      sdk.event.listen(({ name, details }) => {
        seen.push(`listen ${name} ${details.type}`)
        if (name === '/a') throw new Error('listener bug')
      })
      sdk.event.on('/a', (e) => seen.push(`on /a ${e.type}`))
      sdk.event.on('global', (e) => seen.push(`on global ${e.type}`))
    })
    await vi.waitFor(() => expect(seen).toHaveLength(4))
    expect(seen).toEqual([
      'listen /a session.updated',
      'on /a session.updated',
      'listen global global.disposed',
      'on global global.disposed',
    ])
    expect(String((fetch.mock.calls as unknown as Request[][])[0][0].url)).toBe('http://x/global/event')
    dispose()
    release()
  })

  it('when the context ends, the queued items are still delivered once and the stream is closed', async () => {
    // The queue's flush timer and the reader's clock stand still, so the item is still queued when
    // the context ends, however slowly this test runs.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
    try {
      let cancelled = false
      const body = new ReadableStream<Uint8Array>({
        start(controller) {
          controller.enqueue(new TextEncoder().encode('data: {"directory":"/a","payload":{"type":"todo.updated","properties":{}}}\n\n'))
        },
        cancel() {
          cancelled = true
        },
      })
      const fetch = vi.fn(async () => new Response(body))
      vi.stubGlobal('fetch', fetch)
      const seen: string[] = []
      let dispose!: () => void
      createRoot(() => {
        let sdk!: ReturnType<typeof createGlobalSDK>
        dispose = createRoot((d) => {
          sdk = createGlobalSDK('http://x', {})
          return d
        })
        // Subscribed from the outer scope, so the listener outlives the context.
        sdk.event.on('/a', (e) => seen.push(e.type))
      })
      // The item is queued once the queue has set its flush timer.
      await turnsUntil(() => vi.getTimerCount() > 0, 'the item was never queued')
      expect(seen).toEqual([])
      dispose()
      expect(seen).toEqual(['todo.updated'])
      await turnsUntil(() => cancelled, 'the stream was not cancelled')
      vi.runAllTimers()
      expect(seen).toEqual(['todo.updated'])
      expect(fetch).toHaveBeenCalledOnce()
    } finally {
      vi.useRealTimers()
    }
  })

  it('reads on while every timer waits, giving way between slices, and keeps order and coalescing', async () => {
    // No timer runs until the end: a loop that gave way through a timer would stop at the first
    // slice. The clock moves 10 ms with each piece the server sends, so each item ends a slice.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
    try {
      const part = (id: string, text: string) =>
        `data: {"directory":"/a","payload":{"type":"message.part.updated","properties":{"part":{"id":"${id}","messageID":"m","text":"${text}"}}}}\n\n`
      const pieces = [
        part('p1', 'a'),
        'data: {"directory":"/a","payload":{"type":"session.updated","properties":{}}}\n\n',
        part('p1', 'ab'),
        part('p2', 'x'),
        part('p1', 'abc'),
        'data: {"payload":{"type":"global.disposed","properties":{}}}\n\n',
      ]
      let closed = false
      const fetch = vi.fn(
        async () =>
          new Response(
            new ReadableStream<Uint8Array>({
              pull(controller) {
                const piece = pieces.shift()
                if (piece === undefined) {
                  closed = true
                  return controller.close()
                }
                vi.setSystemTime(Date.now() + 10)
                controller.enqueue(new TextEncoder().encode(piece))
              },
            }),
          ),
      )
      vi.stubGlobal('fetch', fetch)
      const seen: string[] = []
      let dispose!: () => void
      createRoot((d) => {
        dispose = d
        createGlobalSDK('http://x', {}).event.listen(({ name, details }) => {
          const text = (details.properties as { part?: { id: string; text: string } }).part
          seen.push(`${name} ${details.type}${text ? ` ${text.id}=${text.text}` : ''}`)
        })
      })
      await turnsUntil(() => closed, 'the stream was not read to its end')
      expect(seen).toEqual([])
      // The flush that was due all along delivers the whole read in one batch.
      vi.advanceTimersByTime(0)
      expect(seen).toEqual([
        '/a session.updated',
        '/a message.part.updated p2=x',
        '/a message.part.updated p1=abc',
        'global global.disposed',
      ])
      dispose()
    } finally {
      vi.useRealTimers()
    }
  })
})
