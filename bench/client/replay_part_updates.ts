// Replays 10,000 part updates through the event queue and the reducer, as the page's reading loop
// does, and measures updates per second and the main-thread time each flush takes. It runs in Node
// and in a WebKitGTK window (run.mjs runs both and prints what `measure` returns).
import { batch, createRoot } from 'solid-js'
import { createStore } from 'solid-js/store'
import { applyDirectoryEvent } from '../../web/client/event_reducer'
import { coalescingKey, createEventQueue, deliveryName } from '../../web/client/event_queue'
import { initialDirectoryStore, type DirectoryStore, type GlobalEventItem } from '../../web/client/types'

export { measureReader, printReader } from './read_stream'

const UPDATES = 10_000
/** Parts streaming at once in the paced line (a few sessions answering side by side). */
const STREAMS = 16
/** The page's reading loop gives way after this long. */
const YIELD_AFTER_MS = 8

/**
 * A streamed reply as the server sends it: every update resends its part with the text grown by a
 * word; `streams` parts take turns, each starting again after 250 words.
 */
export function recordedStream(count = UPDATES, streams = 1): GlobalEventItem[] {
  const items: GlobalEventItem[] = []
  const texts = new Array<string>(streams).fill('')
  for (let i = 0; i < count; i++) {
    const stream = i % streams
    const round = Math.floor(i / streams)
    const message = `msg_${String(stream).padStart(2, '0')}_${String(Math.floor(round / 2000)).padStart(4, '0')}`
    const part = `prt_${String(stream).padStart(2, '0')}_${String(Math.floor(round / 250)).padStart(4, '0')}`
    texts[stream] = round % 250 === 0 ? '' : texts[stream] + 'word '
    items.push({
      directory: '/bench/project',
      payload: {
        type: 'message.part.updated',
        properties: { part: { id: part, messageID: message, sessionID: `ses_bench_${stream}`, type: 'text', text: texts[stream] } },
      },
    })
  }
  return items
}

export type LineResult = {
  label: string
  updates: number
  elapsedMs: number
  flushes: number
  /** Updates the reducer applied (the queue replaces a waiting update of the same part). */
  reached: number
  flushMs: { mean: number; p95: number; max: number }
}

function summary(label: string, updates: number, elapsedMs: number, flushTimes: number[], reached: number): LineResult {
  const sorted = [...flushTimes].sort((a, b) => a - b)
  const pick = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
  const mean = flushTimes.reduce((a, b) => a + b, 0) / flushTimes.length
  return {
    label,
    updates,
    elapsedMs,
    flushes: flushTimes.length,
    reached,
    flushMs: { mean, p95: pick(0.95), max: sorted[sorted.length - 1] },
  }
}

/** The queue as the page builds it, delivering into one directory store through the reducer. */
function pipeline(onFlush?: () => void) {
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
    onFlush?.()
  })
  return { queue, flushTimes, reached: () => reached, store }
}

const giveWay = () => new Promise((resolve) => setTimeout(resolve, 0))

/** Items as fast as the loop reads them: the queue coalesces, so most updates never reach the reducer. */
async function burst(items: GlobalEventItem[]): Promise<LineResult> {
  const p = pipeline()
  const start = performance.now()
  let mark = start
  for (const item of items) {
    p.queue.push(item)
    if (performance.now() - mark >= YIELD_AFTER_MS) {
      mark = performance.now()
      await giveWay()
    }
  }
  p.queue.flush()
  return summary(
    'Queue and reducer, items as fast as the loop reads them',
    items.length,
    performance.now() - start,
    p.flushTimes,
    p.reached(),
  )
}

/**
 * Items paced by the pipeline: an update of a part arrives only once the previous update of that part
 * was delivered, so the queue replaces none and every update goes through queue and reducer. The rate
 * is then the queue's flush cadence times the parts streaming at once.
 */
async function paced(items: GlobalEventItem[]): Promise<LineResult> {
  let flushed: () => void = () => {}
  let nextFlush = new Promise<void>((resolve) => (flushed = resolve))
  const waiting = new Set<string>()
  const p = pipeline(() => {
    waiting.clear()
    flushed()
    nextFlush = new Promise<void>((resolve) => (flushed = resolve))
  })
  const start = performance.now()
  let mark = start
  for (const item of items) {
    const key = coalescingKey(deliveryName(item), item.payload)!
    if (waiting.has(key)) await nextFlush
    waiting.add(key)
    p.queue.push(item)
    if (performance.now() - mark >= YIELD_AFTER_MS) {
      mark = performance.now()
      await giveWay()
    }
  }
  p.queue.flush()
  return summary(
    `Queue and reducer, paced: ${STREAMS} parts streaming, none replaced in the queue`,
    items.length,
    performance.now() - start,
    p.flushTimes,
    p.reached(),
  )
}

/** Every update applied in a flush of its own: the reducer's cost without any coalescing. */
function uncoalesced(items: GlobalEventItem[]): LineResult {
  const [store, setStore] = createStore<DirectoryStore>(initialDirectoryStore())
  const flushTimes: number[] = []
  const start = performance.now()
  for (const item of items) {
    const t = performance.now()
    batch(() => applyDirectoryEvent(store, setStore, item.payload, { rebootstrap: () => {} }))
    flushTimes.push(performance.now() - t)
  }
  return summary('Reducer alone, one flush per update', items.length, performance.now() - start, flushTimes, items.length)
}

export function measure(): Promise<LineResult[]> {
  return createRoot(async (dispose) => {
    const one = recordedStream()
    const results = [await burst(one), await paced(recordedStream(UPDATES, STREAMS)), uncoalesced(one)]
    dispose()
    return results
  })
}

export function print(where: string, results: LineResult[]) {
  console.log(`${where}:`)
  for (const r of results) {
    console.log(`  ${r.label}`)
    console.log(`    updates per second:    ${Math.round((r.updates / r.elapsedMs) * 1000)} (${r.updates} in ${r.elapsedMs.toFixed(0)} ms)`)
    console.log(`    flushes:               ${r.flushes}; ${r.reached} of ${r.updates} updates reached the reducer`)
    console.log(
      `    main thread per flush: mean ${r.flushMs.mean.toFixed(3)} ms, p95 ${r.flushMs.p95.toFixed(3)} ms, max ${r.flushMs.max.toFixed(3)} ms`,
    )
  }
}

export async function run() {
  print('Node', await measure())
}
