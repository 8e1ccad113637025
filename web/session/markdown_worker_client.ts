// The page's side of the Markdown worker. Where no worker can run (or the worker fails to load) the
// text is parsed on the page instead, by the same parser.
import type { MarkdownBlock, MarkdownParser } from './markdown_parser'

export interface WorkerRequest {
  id: number
  text: string
}
/** The blocks of the text (or, with `partial`, the first blocks of a long one), or what went wrong. */
export type WorkerReply = { id: number; blocks: MarkdownBlock[]; partial?: boolean } | { id: number; error: string }

type Pending = { resolve(blocks: MarkdownBlock[]): void; reject(error: Error): void; progress?: (blocks: MarkdownBlock[]) => void }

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

/**
 * A parser whose libraries (the Markdown parser, the maths renderer and the highlighter) load with
 * the first text, in the worker when the page can start one, so that they stay out of the page's
 * start and its main thread.
 */
export function workerMarkdownParser(): MarkdownParser {
  const local = inPage()
  let worker: Promise<Worker | undefined> | undefined
  let next = 0
  const pending = new Map<number, Pending>()

  const failAll = (error: Error) => {
    for (const request of pending.values()) request.reject(error)
    pending.clear()
  }

  function start(): Promise<Worker | undefined> {
    worker ??= (typeof Worker === 'undefined' ? Promise.resolve(undefined) : import('./markdown_worker?worker')).then(
      (module) => {
        if (!module) return undefined
        const started = new module.default()
        started.onmessage = ({ data }: MessageEvent<WorkerReply>) => {
          const request = pending.get(data.id)
          if ('blocks' in data && data.partial) return request?.progress?.(data.blocks)
          pending.delete(data.id)
          if ('error' in data) request?.reject(new Error(data.error))
          else request?.resolve(data.blocks)
        }
        started.onerror = (event) => {
          // A worker that cannot load or breaks is dropped: this and later texts are parsed on the page.
          event.preventDefault()
          console.error('[Markdown] worker failed, parsing on the page:', event.message)
          started.terminate()
          worker = Promise.resolve(undefined)
          failAll(new Error(event.message || 'The Markdown worker failed'))
        }
        return started
      },
      (error) => {
        console.error('[Markdown] worker could not be loaded, parsing on the page:', error)
        return undefined
      },
    )
    return worker
  }

  async function render(text: string, progress?: (blocks: MarkdownBlock[]) => void): Promise<MarkdownBlock[]> {
    const running = await start()
    if (!running) return (await local()).render(text, progress)
    try {
      return await new Promise<MarkdownBlock[]>((resolve, reject) => {
        const id = ++next
        pending.set(id, { resolve, reject, progress })
        running.postMessage({ id, text } satisfies WorkerRequest)
      })
    } catch (error) {
      // Only a broken worker lands here with the request unanswered; the page answers it instead.
      if ((await start()) === undefined) return (await local()).render(text, progress)
      throw error
    }
  }

  return { render, parse: async (text) => (await render(text)).map((block) => block.html).join('') }
}
