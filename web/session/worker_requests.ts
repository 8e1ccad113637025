// A worker that answers the page's requests by their id, loaded with the first request. One that
// cannot load, or breaks, is dropped: the requests it left unanswered fail, and `start` gives
// `undefined` from then on, so that the caller does the work on the page instead.
//
// A worker does one job at a time, so one job that runs long would leave every request behind it
// waiting. The oldest request is timed from when it reaches the head of the queue; one unanswered
// past the time limit fails with a `WorkerTimeout`, the worker is ended and a new one started, and
// the requests that waited behind it go to the new one.

/** What the caller does with the replies to one request. */
export interface ReplyHandler<Reply> {
  /** Takes a reply to the request; true once it is the last one. */
  reply(data: Reply): boolean
  fail(error: Error): void
}

export interface WorkerRequests<Reply> {
  /** The running worker, or `undefined` where none can run. */
  start(): Promise<Worker | undefined>
  /** Posts the request `message(id)` to a running worker and hands its replies to `handler`. */
  send(running: Worker, message: (id: number) => unknown, handler: ReplyHandler<Reply>): void
}

/** A request that its worker did not finish within the time limit. */
export class WorkerTimeout extends Error {
  constructor(label: string, limitMs: number) {
    super(`The ${label} worker did not finish within ${limitMs / 1000} s`)
    this.name = 'WorkerTimeout'
  }
}

interface Pending<Reply> {
  message: unknown
  handler: ReplyHandler<Reply>
}

export function workerRequests<Reply extends { id: number }>(
  label: string,
  load: () => Promise<{ default: new () => Worker }>,
  limitMs: number,
): WorkerRequests<Reply> {
  let worker: Promise<Worker | undefined> | undefined
  let next = 0
  const pending = new Map<number, Pending<Reply>>()

  // The timer of the request at the head of the queue (the oldest one still unanswered).
  let head: { id: number; timer: ReturnType<typeof setTimeout> } | undefined

  function timeHead(running: Worker) {
    if (head && pending.has(head.id)) return
    if (head) clearTimeout(head.timer)
    head = undefined
    const [id] = pending.keys()
    if (id !== undefined) head = { id, timer: setTimeout(() => void timedOut(running, id), limitMs) }
  }

  function settle(id: number, running?: Worker) {
    const entry = pending.get(id)
    pending.delete(id)
    if (running) timeHead(running)
    return entry
  }

  function post(running: Worker, id: number, message: unknown, handler: ReplyHandler<Reply>) {
    pending.set(id, { message, handler })
    try {
      running.postMessage(message)
    } catch (error) {
      settle(id, running)
      throw error
    }
    timeHead(running)
  }

  async function timedOut(running: Worker, id: number) {
    head = undefined
    const late = settle(id)
    if (!late) return
    console.error(`[${label}] a request ran past ${limitMs} ms; starting a new worker`)
    running.terminate()
    worker = undefined
    const waiting = [...pending.entries()]
    pending.clear()
    late.handler.fail(new WorkerTimeout(label, limitMs))
    const replacement = await start()
    for (const [waitingId, { message, handler }] of waiting) {
      if (!replacement) handler.fail(new Error(`The ${label} worker could not be started again`))
      else post(replacement, waitingId, message, handler)
    }
  }

  function start(): Promise<Worker | undefined> {
    worker ??= (typeof Worker === 'undefined' ? Promise.resolve(undefined) : load()).then(
      (module) => {
        if (!module) return undefined
        const started = new module.default()
        started.onmessage = ({ data }: MessageEvent<Reply>) => {
          const entry = pending.get(data.id)
          if (entry && entry.handler.reply(data)) settle(data.id, started)
        }
        started.onerror = (event) => {
          event.preventDefault()
          console.error(`[${label}] worker failed, working on the page:`, event.message)
          started.terminate()
          worker = Promise.resolve(undefined)
          const error = new Error(event.message || `The ${label} worker failed`)
          if (head) clearTimeout(head.timer)
          head = undefined
          const failed = [...pending.values()]
          pending.clear()
          for (const entry of failed) entry.handler.fail(error)
        }
        return started
      },
      (error) => {
        console.error(`[${label}] worker could not be loaded, working on the page:`, error)
        return undefined
      },
    )
    return worker
  }

  function send(running: Worker, message: (id: number) => unknown, handler: ReplyHandler<Reply>) {
    const id = ++next
    post(running, id, message(id), handler)
  }

  return { start, send }
}
