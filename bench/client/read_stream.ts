// The event-stream reader over a reply as the agent server sends it (`id:` and `data:` per update,
// each update carrying the whole text so far), from bytes in pieces to items in the queue, against the
// script a plain page spends on the same events: `JSON.parse` of each event's data (an EventSource
// cuts the stream into events in the engine, outside script). run.mjs runs it in Node and in a
// WebKitGTK window.
import { createEventQueue } from '../../web/client/event_queue'
import { readEventStream } from '../../web/client/sse_reader'
import type { GlobalEventItem } from '../../web/client/types'

export interface ReaderResult {
  label: string
  megabytes: number
  events: number
  readerMs: number
  floorMs: number
}

/** The wire text of a reply of `words` words, one update per word. */
export function replyWire(words: number): { wire: string; data: string[] } {
  const data: string[] = []
  let text = ''
  for (let i = 0; i < words; i++) {
    text += `${i ? ' ' : ''}word${i % 97}`
    data.push(
      JSON.stringify({
        directory: '/bench/project',
        payload: {
          type: 'message.part.updated',
          properties: { part: { id: 'prt_bench', messageID: 'msg_bench', sessionID: 'ses_bench', type: 'text', text } },
        },
      }),
    )
  }
  return { wire: data.map((d, i) => `id: ${i + 1}\ndata: ${d}\n\n`).join(''), data }
}

async function readAll(bytes: Uint8Array, pieceSize: number, events: number): Promise<number> {
  const controller = new AbortController()
  const body = new ReadableStream<Uint8Array>({
    start(stream) {
      for (let at = 0; at < bytes.length; at += pieceSize) stream.enqueue(bytes.subarray(at, at + pieceSize))
      stream.close()
    },
  })
  const queue = createEventQueue(() => {})
  let seen = 0
  const start = performance.now()
  for await (const value of readEventStream({
    request: () => new Request('http://127.0.0.1/global/event'),
    fetch: async () => new Response(body),
    signal: controller.signal,
    sleep: async () => controller.abort(),
  })) {
    queue.push(value as GlobalEventItem)
    if (++seen === events) controller.abort()
  }
  const elapsed = performance.now() - start
  queue.flush()
  return elapsed
}

/**
 * The best of seven rounds of each: on a machine shared with other work the fastest round is the one
 * least disturbed, and both sides are taken the same way. WebKit's network process hands a page the
 * agent server's stream in pieces of about 2.4 KB (1,601 reads for 3.8 MB in one probe).
 */
export async function measureReader(words = 3000): Promise<ReaderResult[]> {
  const { wire, data } = replyWire(words)
  const bytes = new TextEncoder().encode(wire)
  const results: ReaderResult[] = []
  for (const pieceSize of [2048, 65536]) {
    const reader: number[] = []
    const floor: number[] = []
    for (let round = 0; round < 7; round++) {
      reader.push(await readAll(bytes, pieceSize, data.length))
      const start = performance.now()
      for (const text of data) JSON.parse(text)
      floor.push(performance.now() - start)
    }
    const best = (values: number[]) => Math.min(...values)
    results.push({
      label: `a reply of ${words} words, the wire in pieces of ${pieceSize / 1024} KiB`,
      megabytes: bytes.length / 1e6,
      events: data.length,
      readerMs: best(reader),
      floorMs: best(floor),
    })
  }
  return results
}

export function printReader(where: string, results: ReaderResult[]) {
  console.log(`${where}, the event-stream reader (best of 7):`)
  for (const r of results) {
    console.log(`  ${r.label} (${r.megabytes.toFixed(1)} MB, ${r.events} events)`)
    console.log(
      `    read into the queue: ${r.readerMs.toFixed(0)} ms; JSON.parse alone (the floor's script): ${r.floorMs.toFixed(0)} ms; ${(r.readerMs / r.floorMs).toFixed(2)}×`,
    )
  }
}
