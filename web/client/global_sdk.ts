// One connection to the server's event stream for the whole page, and the global client.
import { batch, onCleanup } from 'solid-js'
import { createBus, type Bus } from './event_bus'
import { createEventQueue } from './event_queue'
import { giveWay } from './give_way'
import { makeServerClient, type ServerClientOptions } from './make_server_client'
import type { QuenraClient } from './quenra_client'
import type { GlobalEventItem, ServerEvent } from './types'

export interface GlobalSDK {
  url: string
  client: QuenraClient
  event: Pick<Bus<ServerEvent>, 'on' | 'listen'>
}

const YIELD_AFTER_MS = 8

function isEventItem(value: unknown): value is GlobalEventItem {
  if (typeof value !== 'object' || value === null) return false
  const payload = (value as { payload?: unknown }).payload
  return typeof payload === 'object' && payload !== null && typeof (payload as ServerEvent).type === 'string'
}

/** Creates the stream, queue and bus; must run under a reactive owner, whose end closes the stream. */
export function createGlobalSDK(url: string, platform: Pick<ServerClientOptions, 'fetch'>): GlobalSDK {
  const bus = createBus<ServerEvent>()
  const queue = createEventQueue((items) =>
    batch(() => {
      for (const item of items) bus.emit(item.name, item.payload)
    }),
  )
  const controller = new AbortController()
  // Registered after the bus, so it runs first on disposal: the queued rest still reaches listeners.
  onCleanup(() => {
    controller.abort()
    queue.flush()
  })

  const streamClient = makeServerClient({ baseUrl: url, signal: controller.signal })
  void (async () => {
    try {
      const { stream } = await streamClient.global.event()
      let mark = Date.now()
      for await (const value of stream) {
        if (isEventItem(value)) queue.push(value)
        // One malformed item must not end the page's only source of server changes.
        else console.error('[SSE] Skipped an event that is not an event item:', value)
        if (Date.now() - mark >= YIELD_AFTER_MS) {
          await giveWay()
          mark = Date.now()
        }
      }
      queue.flush()
    } catch (error) {
      queue.flush()
      console.error('[SSE] Event stream error:', error)
    }
  })()

  return {
    url,
    client: makeServerClient({ baseUrl: url, fetch: platform.fetch, throwOnError: true }),
    event: { on: bus.on, listen: bus.listen },
  }
}
