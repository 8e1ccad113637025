// The web engine's own timeline of a window, read over its remote inspector: each rendering frame's
// Paint, Composite and whole-frame times, as the engine records them on the web process's main thread.
// The app or floor must be started with WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:<port>; this connects to
// the first page that server offers.
//
// With the DMA-BUF renderer off (the app's default) WebKitGTK 2.50 paints the page into a shared-memory
// image on that main thread (its "DrawingAreaCoordinatedGraphics::DisplayTimer" frames), so a Paint
// record's time is the rasterisation itself, not only the recording of a display list.
import { createRequire } from 'node:module'
import path from 'node:path'
import { repoRoot } from '../web/e2e/harness'

// The page's npm packages hold a WebSocket client (ws, through selenium-webdriver); Node 20 has none
// of its own. Only the part used here is typed: ws's types are out of the type check's reach.
interface Socket {
  once(event: 'open', listener: () => void): void
  once(event: 'error', listener: (error: Error) => void): void
  on(event: 'message', listener: (data: unknown) => void): void
  send(data: string): void
  close(): void
}
const require = createRequire(path.join(repoRoot, 'web/package.json'))
const WebSocket = require('ws') as new (url: string) => Socket

interface TimelineRecord {
  type: string
  startTime: number
  endTime?: number
  data?: { clip?: number[] }
  children?: TimelineRecord[]
}

/** One frame that painted: its times in ms and the area it painted in CSS pixels. */
export interface PaintedFrame {
  paint: number
  composite: number
  frame: number
  area: number
}

export interface PaintTimeline {
  /** Starts recording (anything recorded before is dropped). */
  start(): Promise<void>
  /** Stops recording and returns the frames that painted since start(). */
  stop(): Promise<PaintedFrame[]>
  close(): void
}

/** The inspector's target list page names each target's socket; the first page's is taken. */
async function firstPageSocket(port: number): Promise<string> {
  for (let i = 0; ; i++) {
    try {
      const html = await (await fetch(`http://127.0.0.1:${port}/`)).text()
      const socket = /\/socket\/\d+\/\d+\/WebPage/.exec(html)?.[0]
      if (socket) return `ws://127.0.0.1:${port}${socket}`
    } catch {
      // not listening yet
    }
    if (i > 250) throw new Error(`no inspectable page on 127.0.0.1:${port} (was WEBKIT_INSPECTOR_HTTP_SERVER passed on?)`)
    await new Promise((resolve) => setTimeout(resolve, 40))
  }
}

const ms = (record: TimelineRecord) => ((record.endTime ?? record.startTime) - record.startTime) * 1000

/** Sums the records of `type` under a frame, outermost only (a Paint inside a Paint counts once). */
function sum(record: TimelineRecord, type: string): number {
  if (record.type === type) return ms(record)
  return (record.children ?? []).reduce((total, child) => total + sum(child, type), 0)
}

/** The area of the quads ([x1,y1,…,x4,y4], axis-aligned here) that the frame's Paint records cover. */
function paintedArea(record: TimelineRecord): number {
  if (record.type === 'Paint' && record.data?.clip?.length === 8) {
    const [x1, y1, , , x3, y3] = record.data.clip
    return Math.abs(x3 - x1) * Math.abs(y3 - y1)
  }
  return (record.children ?? []).reduce((total, child) => total + paintedArea(child), 0)
}

export function paintedFrame(record: TimelineRecord): PaintedFrame | undefined {
  if (record.type !== 'RenderingFrame') return undefined
  const paint = sum(record, 'Paint')
  const area = paintedArea(record)
  if (area === 0 && paint === 0) return undefined
  return { paint, composite: sum(record, 'Composite'), frame: ms(record), area }
}

export async function connectPaintTimeline(port: number): Promise<PaintTimeline> {
  const socket = new WebSocket(await firstPageSocket(port))
  await new Promise<void>((resolve, reject) => {
    socket.once('open', () => resolve())
    socket.once('error', reject)
  })
  let target: string | undefined
  let targetReady!: () => void
  const ready = new Promise<void>((resolve) => (targetReady = resolve))
  let nextId = 0
  const pending = new Map<number, { resolve: () => void; reject: (error: Error) => void }>()
  let frames: PaintedFrame[] = []
  let recording = false

  socket.on('message', (data) => {
    const message = JSON.parse(String(data))
    if (message.method === 'Target.targetCreated' && !target && message.params.targetInfo.type === 'page') {
      target = message.params.targetInfo.targetId as string
      targetReady()
    } else if (message.method === 'Target.dispatchMessageFromTarget') {
      const inner = JSON.parse(message.params.message)
      if (inner.id !== undefined) {
        const waiting = pending.get(inner.id)
        pending.delete(inner.id)
        if (inner.error) waiting?.reject(new Error(`inspector: ${JSON.stringify(inner.error)}`))
        else waiting?.resolve()
      } else if (inner.method === 'Timeline.eventRecorded' && recording) {
        const frame = paintedFrame(inner.params.record)
        if (frame) frames.push(frame)
      }
    }
  })

  // The page's own agents sit behind the connection's target; each command is wrapped for it.
  const command = async (method: string, params: Record<string, unknown> = {}) => {
    await ready
    const id = ++nextId
    const done = new Promise<void>((resolve, reject) => pending.set(id, { resolve, reject }))
    socket.send(
      JSON.stringify({
        id: ++nextId,
        method: 'Target.sendMessageToTarget',
        params: { targetId: target, message: JSON.stringify({ id, method, params }) },
      }),
    )
    return done
  }

  // Without Inspector.initialized (after the Inspector and Page agents are on) the engine's stopwatch
  // never starts and every record's time reads 0.
  await command('Inspector.enable')
  await command('Page.enable')
  await command('Inspector.initialized')
  await command('Timeline.enable')
  await command('Timeline.setInstruments', { instruments: ['Timeline'] })

  return {
    async start() {
      frames = []
      recording = true
      // Call stacks of one frame keep the records small; they are not used.
      await command('Timeline.start', { maxCallStackDepth: 1 })
    },
    async stop() {
      await command('Timeline.stop')
      recording = false
      const taken = frames
      frames = []
      return taken
    },
    close() {
      socket.close()
    },
  }
}
