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

describe('GlobalSDK', () => {
  it('delivers items to listen and on listeners, skips a malformed item and isolates a throwing listener', async () => {
    let release!: () => void
    const open = new Promise<void>((r) => (release = r))
    const fetch = vi.fn(async () =>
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
    expect(seen).toEqual(['listen /a session.updated', 'on /a session.updated', 'listen global global.disposed', 'on global global.disposed'])
    expect(String((fetch.mock.calls as unknown as Request[][])[0][0].url)).toBe('http://x/global/event')
    dispose()
    release()
  })

  it('when the context ends, the queued items are still delivered once and the stream is closed', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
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
      createRoot(() => {
        let sdk!: ReturnType<typeof createGlobalSDK>
        const dispose = createRoot((d) => {
          sdk = createGlobalSDK('http://x', {})
          return d
        })
        // Subscribed from the outer scope, so the listener outlives the context.
        sdk.event.on('/a', (e) => seen.push(e.type))
        void (async () => {
          while (!fetch.mock.calls.length) await new Promise((r) => setImmediate(r))
          for (let i = 0; i < 10; i++) await new Promise((r) => setImmediate(r))
          expect(seen).toEqual([])
          dispose()
        })()
      })
      await vi.waitFor(() => expect(seen).toEqual(['todo.updated']))
      await vi.waitFor(() => expect(cancelled).toBe(true))
      expect(fetch).toHaveBeenCalledOnce()
    } finally {
      vi.useRealTimers()
    }
  })
})
