import { afterEach, describe, expect, it, vi } from 'vitest'
import { workerRequests, WorkerTimeout } from './worker_requests'

type Reply = { id: number; text: string }

/** Workers that answer a request when the test says so, one job at a time as a real one does. */
function fakeWorkers() {
  const started: FakeWorker[] = []
  class FakeWorker {
    onmessage: ((event: { data: Reply }) => void) | null = null
    onerror: ((event: unknown) => void) | null = null
    received: { id: number; text: string }[] = []
    terminated = false
    constructor() {
      started.push(this)
    }
    postMessage(message: { id: number; text: string }) {
      this.received.push(message)
    }
    terminate() {
      this.terminated = true
    }
    answer(text: string) {
      const message = this.received.find((m) => m.text === text)!
      this.onmessage?.({ data: { id: message.id, text: `done ${text}` } })
    }
  }
  vi.stubGlobal('Worker', FakeWorker)
  return { started, load: async () => ({ default: FakeWorker as unknown as new () => Worker }) }
}

function ask(requests: ReturnType<typeof workerRequests<Reply>>, text: string) {
  return requests.start().then(
    (running) =>
      new Promise<string>((resolve, reject) =>
        requests.send(running!, (id) => ({ id, text }), {
          reply: (data) => (resolve(data.text), true),
          fail: reject,
        }),
      ),
  )
}

describe('worker requests', () => {
  afterEach(() => {
    vi.useRealTimers()
    vi.unstubAllGlobals()
    vi.restoreAllMocks()
  })

  it('ends a job past its limit, replaces the worker, and sends on the requests behind it', async () => {
    vi.useFakeTimers()
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const workers = fakeWorkers()
    const requests = workerRequests<Reply>('Test', workers.load, 1_000)
    const slow = ask(requests, 'slow')
    const waiting = ask(requests, 'waiting')
    const slowFailed = expect(slow).rejects.toBeInstanceOf(WorkerTimeout)
    await vi.advanceTimersByTimeAsync(0)
    const [first] = workers.started
    expect(first.received.map((m) => m.text)).toEqual(['slow', 'waiting'])

    // The request behind the slow one is timed from when it reaches the head, not from when it was sent.
    await vi.advanceTimersByTimeAsync(999)
    expect(first.terminated).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    await slowFailed
    expect(first.terminated).toBe(true)
    const second = workers.started[1]
    expect(second.received.map((m) => m.text)).toEqual(['waiting'])
    second.answer('waiting')
    expect(await waiting).toBe('done waiting')

    // The queue goes on in the new worker.
    const next = ask(requests, 'next')
    await vi.advanceTimersByTimeAsync(0)
    expect(workers.started).toHaveLength(2)
    second.answer('next')
    expect(await next).toBe('done next')
  })

  it('times a request from when the one before it is answered', async () => {
    vi.useFakeTimers()
    const workers = fakeWorkers()
    const requests = workerRequests<Reply>('Test', workers.load, 1_000)
    const first = ask(requests, 'first')
    const second = ask(requests, 'second')
    await vi.advanceTimersByTimeAsync(900)
    workers.started[0].answer('first')
    await vi.advanceTimersByTimeAsync(900)
    workers.started[0].answer('second')
    expect([await first, await second]).toEqual(['done first', 'done second'])
    expect(workers.started).toHaveLength(1)
  })
})
