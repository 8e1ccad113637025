// Replays a stream of 10,000 part updates through the event queue and the reducer, as the page's
// reading loop does (giving way every 8 ms), and reports updates per second and the main-thread
// time each flush takes. Run by hand: node bench/client/run.mjs
import { batch, createRoot } from 'solid-js'
import { createStore } from 'solid-js/store'
import { applyDirectoryEvent } from '../../web/client/event_reducer'
import { createEventQueue } from '../../web/client/event_queue'
import { initialDirectoryStore, type DirectoryStore, type GlobalEventItem } from '../../web/client/types'

const UPDATES = 10_000

/** A streamed reply as the server sends it: parts resent with growing text, a few parts at a time. */
export function recordedStream(count = UPDATES): GlobalEventItem[] {
  const items: GlobalEventItem[] = []
  let text = ''
  for (let i = 0; i < count; i++) {
    const message = `msg_${String(Math.floor(i / 2000)).padStart(4, '0')}`
    const part = `prt_${String(Math.floor(i / 250)).padStart(4, '0')}`
    text = i % 250 === 0 ? '' : text + 'word '
    items.push({
      directory: '/bench/project',
      payload: {
        type: 'message.part.updated',
        properties: { part: { id: part, messageID: message, sessionID: 'ses_bench', type: 'text', text } },
      },
    })
  }
  return items
}

function report(label: string, count: number, elapsed: number, flushTimes: number[], reached: number) {
  const sorted = [...flushTimes].sort((a, b) => a - b)
  const pick = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
  const mean = flushTimes.reduce((a, b) => a + b, 0) / flushTimes.length
  console.log(`${label}`)
  console.log(`  updates per second:    ${Math.round((count / elapsed) * 1000)} (${count} in ${elapsed.toFixed(0)} ms)`)
  console.log(`  flushes:               ${flushTimes.length}; ${reached} updates reached the reducer`)
  console.log(`  main thread per flush: mean ${mean.toFixed(3)} ms, p95 ${pick(0.95).toFixed(3)} ms, max ${sorted[sorted.length - 1].toFixed(3)} ms`)
}

/** The page's reading loop: push every item, give way every 8 ms, let the queue flush. */
async function throughQueue(items: GlobalEventItem[], pacePerMs: number) {
  const [store, setStore] = createStore<DirectoryStore>(initialDirectoryStore())
  const flushTimes: number[] = []
  let reached = 0
  const queue = createEventQueue((batchItems) => {
    const start = performance.now()
    batch(() => {
      for (const item of batchItems) applyDirectoryEvent(store, setStore, item.payload, { rebootstrap: () => {} })
    })
    flushTimes.push(performance.now() - start)
    reached += batchItems.length
  })
  const start = performance.now()
  let mark = start
  for (let i = 0; i < items.length; i++) {
    queue.push(items[i])
    // A paced run lets the server's arrival rate, not the loop, set the time between items.
    if (pacePerMs && i % pacePerMs === pacePerMs - 1) await new Promise((r) => setTimeout(r, 1))
    if (performance.now() - mark >= 8) {
      mark = performance.now()
      await new Promise((r) => setTimeout(r, 0))
    }
  }
  queue.flush()
  const elapsed = performance.now() - start
  return { elapsed, flushTimes, reached, store }
}

/** Every update applied in a flush of its own: the reducer's cost without any coalescing. */
function uncoalesced(items: GlobalEventItem[]) {
  const [store, setStore] = createStore<DirectoryStore>(initialDirectoryStore())
  const flushTimes: number[] = []
  const start = performance.now()
  for (const item of items) {
    const t = performance.now()
    batch(() => applyDirectoryEvent(store, setStore, item.payload, { rebootstrap: () => {} }))
    flushTimes.push(performance.now() - t)
  }
  return { elapsed: performance.now() - start, flushTimes }
}

export async function run() {
  const items = recordedStream()
  await createRoot(async (dispose) => {
    const fast = await throughQueue(items, 0)
    report('Queue and reducer, items as fast as the loop reads them', items.length, fast.elapsed, fast.flushTimes, fast.reached)
    const paced = await throughQueue(items, 20)
    report('Queue and reducer, about 20 items per millisecond', items.length, paced.elapsed, paced.flushTimes, paced.reached)
    const single = uncoalesced(items)
    report('Reducer alone, one flush per update', items.length, single.elapsed, single.flushTimes, items.length)
    dispose()
  })
}
