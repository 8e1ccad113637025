// Queues stream items and hands them out at most once per display frame. Status changes and part
// updates arrive far faster than the page can render them, so a newer one of the same session or
// part replaces the queued one.
import type { GlobalEventItem, ServerEvent } from './types'

export interface QueuedItem {
  name: string
  payload: ServerEvent
}

export const FLUSH_INTERVAL_MS = 16

export function deliveryName(item: GlobalEventItem): string {
  return item.directory || 'global'
}

export function coalescingKey(name: string, payload: ServerEvent): string | undefined {
  if (payload.type === 'session.status') return `session.status:${name}:${payload.properties?.sessionID}`
  if (payload.type === 'message.part.updated') {
    const part = payload.properties?.part
    return `message.part.updated:${name}:${part?.messageID}:${part?.id}`
  }
  return undefined
}

export interface EventQueue {
  push(item: GlobalEventItem): void
  flush(): void
}

export function createEventQueue(deliver: (items: QueuedItem[]) => void, now: () => number = Date.now): EventQueue {
  let queue: (QueuedItem | undefined)[] = []
  let keys = new Map<string, number>()
  let timer: ReturnType<typeof setTimeout> | undefined
  let lastFlush = 0

  function flush() {
    if (timer !== undefined) clearTimeout(timer)
    timer = undefined
    const taken = queue
    queue = []
    keys = new Map()
    if (!taken.length) return
    lastFlush = now()
    deliver(taken.filter((slot): slot is QueuedItem => slot !== undefined))
  }

  return {
    push(item) {
      const name = deliveryName(item)
      const key = coalescingKey(name, item.payload)
      if (key !== undefined) {
        const previous = keys.get(key)
        if (previous !== undefined) queue[previous] = undefined
        keys.set(key, queue.length)
      }
      queue.push({ name, payload: item.payload })
      if (timer === undefined) timer = setTimeout(flush, Math.max(0, FLUSH_INTERVAL_MS - (now() - lastFlush)))
    },
    flush,
  }
}
