import { afterEach, describe, expect, it, vi } from 'vitest'
import type { MarkdownParser } from './markdown_parser'
import { MARKDOWN_LIMIT_MS, workerMarkdownParser, type WorkerModule, type WorkerReply, type WorkerRequest } from './markdown_worker_client'
import { WorkerTimeout } from './worker_requests'

/** Markdown workers that answer only when the test says so; `loads` says, start by start, whether one loads. */
function fakeWorkers(loads: boolean[]) {
  const started: FakeWorker[] = []
  class FakeWorker {
    onmessage: ((event: { data: WorkerReply }) => void) | null = null
    onerror: ((event: unknown) => void) | null = null
    received: WorkerRequest[] = []
    asked: string[] = []
    terminated = false
    constructor() {
      started.push(this)
    }
    postMessage(message: WorkerRequest) {
      this.received.push(message)
      this.asked.push(message.text)
    }
    terminate() {
      this.terminated = true
    }
    /** Answers every request not answered yet. */
    answerAll() {
      for (const { id, text } of this.received.splice(0))
        this.onmessage?.({ data: { id, blocks: [{ key: text, html: `<p>${text}</p>` }] } })
    }
    break() {
      this.onerror?.({ message: 'the worker broke', preventDefault() {} })
    }
  }
  vi.stubGlobal('Worker', FakeWorker)
  let attempt = 0
  const load = vi.fn(async (): Promise<WorkerModule> => {
    if (!(loads[attempt++] ?? loads.at(-1))) throw new Error('the worker chunk did not load')
    return { default: FakeWorker as unknown as new () => Worker }
  })
  return { started, load }
}

/** The page's own parser, recording every text it parses. */
function pageParser() {
  const parsed: string[] = []
  const parser: MarkdownParser = {
    parse: async () => '',
    render: async (text) => {
      parsed.push(text)
      return [{ key: text, html: `<p>page: ${text}</p>` }]
    },
  }
  return { parsed, local: async () => parser }
}

/** What the view shows for a text: its rendered HTML, or the text plain when the parser gave up on it. */
const shown = (answer: Promise<{ html: string }[]>) =>
  answer.then(
    (blocks) => blocks.map((b) => b.html).join(''),
    (error: Error) => (error instanceof WorkerTimeout ? 'plain' : `failed: ${error.message}`),
  )

describe('the Markdown worker and its fallbacks', () => {
  afterEach(() => {
    vi.useRealTimers()
    vi.unstubAllGlobals()
    vi.restoreAllMocks()
  })

  // Each case: which worker starts load, what happens to the first text, and what the text, the
  // text after it and the first text asked again show, with the texts the page parsed itself.
  it.each([
    {
      name: 'the worker answers',
      loads: [true],
      first: 'answer' as const,
      shows: ['<p>hostile</p>', '<p>next</p>', '<p>hostile</p>'],
      pageParsed: [],
    },
    {
      name: 'the worker times out and its replacement starts',
      loads: [true, true],
      first: 'time out' as const,
      shows: ['plain', '<p>next</p>', 'plain'],
      pageParsed: [],
    },
    {
      name: 'the worker times out and its replacement fails to start',
      loads: [true, false],
      first: 'time out' as const,
      // No worker is left, so later texts are the page's; the one that hit the limit is not.
      shows: ['plain', '<p>page: next</p>', 'plain'],
      pageParsed: ['next'],
    },
    {
      name: 'the worker never starts',
      loads: [false],
      first: 'nothing' as const,
      shows: ['<p>page: hostile</p>', '<p>page: next</p>', '<p>page: hostile</p>'],
      pageParsed: ['hostile', 'next', 'hostile'],
    },
    {
      name: 'the worker breaks on the text',
      loads: [true, true],
      first: 'break' as const,
      shows: ['<p>page: hostile</p>', '<p>page: next</p>', '<p>page: hostile</p>'],
      pageParsed: ['hostile', 'next', 'hostile'],
    },
  ])('$name', async ({ loads, first, shows, pageParsed }) => {
    vi.useFakeTimers()
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const workers = fakeWorkers(loads)
    const page = pageParser()
    const parser = workerMarkdownParser(workers.load, page.local)
    const answerAll = () => workers.started.at(-1)?.answerAll()

    const hostile = shown(parser.render('hostile'))
    await vi.advanceTimersByTimeAsync(0)
    if (first === 'answer') answerAll()
    if (first === 'break') workers.started[0].break()
    if (first === 'time out') {
      await vi.advanceTimersByTimeAsync(MARKDOWN_LIMIT_MS - 1)
      expect(workers.started[0].terminated).toBe(false)
      await vi.advanceTimersByTimeAsync(1)
      expect(workers.started[0].terminated).toBe(true)
    }
    expect(await hostile).toBe(shows[0])

    for (const [text, expected] of [
      ['next', shows[1]],
      ['hostile', shows[2]],
    ]) {
      const answer = shown(parser.render(text))
      await vi.advanceTimersByTimeAsync(0)
      answerAll()
      expect(await answer, text).toBe(expected)
    }
    expect(page.parsed).toEqual(pageParsed)
    // A text that hit the limit never reaches a worker again.
    if (first === 'time out') expect(workers.started.flatMap((w) => w.asked).filter((t) => t === 'hostile')).toHaveLength(1)
  })
})
