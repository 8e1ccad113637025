import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createEventQueue, type QueuedItem } from './event_queue'

const part = (dir: string | undefined, id: string, text: string) => ({
  directory: dir,
  payload: { type: 'message.part.updated', properties: { part: { id, messageID: 'm1', text } } },
})
const status = (dir: string, sessionID: string, type: string) => ({
  directory: dir,
  payload: { type: 'session.status', properties: { sessionID, status: { type } } },
})
const other = (dir: string, type: string) => ({ directory: dir, payload: { type, properties: {} } })

describe('event queue', () => {
  let batches: QueuedItem[][]
  let queue: ReturnType<typeof createEventQueue>
  beforeEach(() => {
    vi.useFakeTimers()
    batches = []
    queue = createEventQueue((items) => batches.push(items))
  })
  afterEach(() => vi.useRealTimers())

  const summary = () =>
    batches.map((b) =>
      b.map(
        (i) => `${i.name} ${i.payload.type} ${JSON.stringify(i.payload.properties.part?.text ?? i.payload.properties.status?.type ?? '')}`,
      ),
    )

  it('keeps only the newest update of a part, at its own place', () => {
    queue.push(part('/a', 'p1', 'x'))
    queue.push(other('/a', 'session.updated'))
    queue.push(part('/a', 'p1', 'xy'))
    queue.push(part('/b', 'p1', 'other dir'))
    vi.advanceTimersByTime(0)
    expect(summary()).toEqual([['/a session.updated ""', '/a message.part.updated "xy"', '/b message.part.updated "other dir"']])
  })

  it('coalesces statuses per session and directory only', () => {
    queue.push(status('/a', 's1', 'busy'))
    queue.push(status('/a', 's2', 'busy'))
    queue.push(status('/b', 's1', 'busy'))
    queue.push(status('/a', 's1', 'idle'))
    vi.advanceTimersByTime(0)
    expect(summary()[0]).toEqual(['/a session.status "busy"', '/b session.status "busy"', '/a session.status "idle"'])
  })

  it('names an item without directory "global"', () => {
    queue.push(part(undefined, 'p', 't'))
    vi.advanceTimersByTime(0)
    expect(batches[0][0].name).toBe('global')
  })

  it('flushes at once after a quiet period and at most every 16 ms', () => {
    vi.advanceTimersByTime(100)
    queue.push(other('/a', 'one'))
    vi.advanceTimersByTime(0)
    expect(batches).toHaveLength(1)
    vi.advanceTimersByTime(5)
    queue.push(other('/a', 'two'))
    vi.advanceTimersByTime(10)
    expect(batches).toHaveLength(1)
    vi.advanceTimersByTime(1)
    expect(batches).toHaveLength(2)
  })
})
