// The page's side of the Markdown worker. Where no worker can run (or the worker fails to load) the
// text is parsed on the page instead, by the same parser; a text that ran past the time limit never
// is, since parsing it on the page would hold the page as long as it held the worker.
import type { MarkdownBlock, MarkdownParser } from './markdown_parser'
import { workerRequests, WorkerTimeout } from './worker_requests'

export interface WorkerRequest {
  id: number
  text: string
}
/** The blocks of the text (or, with `partial`, the first blocks of a long one), or what went wrong. */
export type WorkerReply = { id: number; blocks: MarkdownBlock[]; partial?: boolean } | { id: number; error: string }

/**
 * How long the worker may take over one text; past it the text is shown plain and the worker
 * replaced, so the messages behind it are drawn. A 100 KB message takes a few hundred milliseconds,
 * but the first text after a worker starts also loads the parser, the maths renderer and the
 * highlighter, and on a loaded machine that alone passed 5 s: the bound ends a text that would hold
 * the worker for good, it does not time ordinary ones.
 */
export const MARKDOWN_LIMIT_MS = 15_000

/** Characters of texts kept as having run past the limit, newest last. */
const TIMED_OUT_CHARS = 4_000_000

/** Texts that ran past the limit: shown plain from then on, never sent to a worker or the page's parser again. */
function timedOutTexts() {
  const texts = new Set<string>()
  let chars = 0
  return {
    has: (text: string) => texts.has(text),
    add(text: string) {
      if (texts.has(text) || text.length > TIMED_OUT_CHARS) return
      texts.add(text)
      chars += text.length
      for (const old of texts) {
        if (chars <= TIMED_OUT_CHARS) break
        texts.delete(old)
        chars -= old.length
      }
    },
  }
}

function inPage(): () => Promise<MarkdownParser> {
  let parser: Promise<MarkdownParser> | undefined
  return () => {
    parser ??= import('./markdown_parser').then(
      (m) => m.createMarkdownParser(),
      (error) => {
        parser = undefined // a chunk that failed to load is asked for again next time
        throw error
      },
    )
    return parser
  }
}

export type WorkerModule = { default: new () => Worker }

/**
 * A parser whose libraries (the Markdown parser, the maths renderer and the highlighter) load with
 * the first text, in the worker when the page can start one, so that they stay out of the page's
 * start and its main thread. `load` and `local` are the worker's module and the page's own parser.
 */
export function workerMarkdownParser(
  load: () => Promise<WorkerModule> = () => import('./markdown_worker?worker'),
  local: () => Promise<MarkdownParser> = inPage(),
): MarkdownParser {
  const worker = workerRequests<WorkerReply>('Markdown', load, MARKDOWN_LIMIT_MS)
  const timedOut = timedOutTexts()

  let rendered = false

  async function render(text: string, progress?: (blocks: MarkdownBlock[]) => void): Promise<MarkdownBlock[]> {
    const blocks = await renderOnce(text, progress)
    rendered = true
    return blocks
  }

  async function renderOnce(text: string, progress?: (blocks: MarkdownBlock[]) => void): Promise<MarkdownBlock[]> {
    if (timedOut.has(text)) throw new WorkerTimeout('Markdown', MARKDOWN_LIMIT_MS)
    const running = await worker.start()
    if (!running) return (await local()).render(text, progress)
    try {
      return await new Promise<MarkdownBlock[]>((resolve, reject) => {
        worker.send(running, (id) => ({ id, text }) satisfies WorkerRequest, {
          reply(data) {
            if ('blocks' in data && data.partial) {
              progress?.(data.blocks)
              return false
            }
            if ('error' in data) reject(new Error(data.error))
            else resolve(data.blocks)
            return true
          },
          fail: reject,
        })
      })
    } catch (error) {
      if (error instanceof WorkerTimeout) {
        timedOut.add(text)
        throw error
      }
      // Only a broken worker lands here with the request unanswered; the page answers it instead.
      if ((await worker.start()) === undefined) return (await local()).render(text, progress)
      throw error
    }
  }

  // Where no worker can run, the page's parser loads with the page's own code: nothing to wait for.
  return {
    render,
    loaded: () => rendered || typeof Worker === 'undefined',
    parse: async (text) => (await render(text)).map((block) => block.html).join(''),
  }
}
