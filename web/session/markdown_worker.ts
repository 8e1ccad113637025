// The Markdown worker: parses message text, renders its mathematics and highlights its code blocks
// off the page's main thread. It answers each request with the text's blocks of (unsanitized) HTML;
// the page sanitizes them before they are inserted.
import { createMarkdownParser } from './markdown_parser'
import type { WorkerReply, WorkerRequest } from './markdown_worker_client'

const parser = createMarkdownParser()
const scope = self as unknown as { onmessage: ((event: MessageEvent<WorkerRequest>) => void) | null; postMessage(reply: WorkerReply): void }

scope.onmessage = async ({ data: { id, text } }) => {
  try {
    const blocks = await parser.render(text, (first) => scope.postMessage({ id, blocks: first, partial: true }))
    scope.postMessage({ id, blocks })
  } catch (error) {
    scope.postMessage({ id, error: error instanceof Error ? `${error.name}: ${error.message}` : String(error) })
  }
}
