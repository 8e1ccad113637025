// A worker that answers the page's requests by their id, loaded with the first request. One that
// cannot load, or breaks, is dropped: the requests it left unanswered fail, and `start` gives
// `undefined` from then on, so that the caller does the work on the page instead.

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

export function workerRequests<Reply extends { id: number }>(
  label: string,
  load: () => Promise<{ default: new () => Worker }>,
): WorkerRequests<Reply> {
  let worker: Promise<Worker | undefined> | undefined
  let next = 0
  const pending = new Map<number, ReplyHandler<Reply>>()

  function start(): Promise<Worker | undefined> {
    worker ??= (typeof Worker === 'undefined' ? Promise.resolve(undefined) : load()).then(
      (module) => {
        if (!module) return undefined
        const started = new module.default()
        started.onmessage = ({ data }: MessageEvent<Reply>) => {
          const handler = pending.get(data.id)
          if (handler && handler.reply(data)) pending.delete(data.id)
        }
        started.onerror = (event) => {
          event.preventDefault()
          console.error(`[${label}] worker failed, working on the page:`, event.message)
          started.terminate()
          worker = Promise.resolve(undefined)
          const error = new Error(event.message || `The ${label} worker failed`)
          for (const handler of pending.values()) handler.fail(error)
          pending.clear()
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
    pending.set(id, handler)
    try {
      running.postMessage(message(id))
    } catch (error) {
      pending.delete(id)
      throw error
    }
  }

  return { start, send }
}
