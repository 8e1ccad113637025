// What a large diff's early highlighting relies on in the diff library, which has no public way to
// show highlighting that is not the whole diff's: the viewer's own renderer, handed a result with
// `highlighted` false, draws it at once, fills the lines it lacks with plain ones, and still asks
// the pool for the whole diff, whose highlighting then takes the place of all of it. The library is
// pinned to one version; this runs its real viewer, renderer and pool (its worker on a Node thread),
// so that an upgrade that changes any of that fails here rather than in the view.
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { Worker as NodeWorker } from 'node:worker_threads'
import { afterAll, describe, expect, it, vi } from 'vitest'
import { DiffHunksRenderer, parseDiffFromFile, Virtualizer, type FileDiffMetadata } from '@pierre/diffs'
import { WorkerPoolManager } from '@pierre/diffs/worker'
import { HIGHLIGHTER } from '../highlight/highlighter'
import { QUENRA_THEME_NAME } from '../highlight/quenra_theme'
import { highlightTopFirst, ViewFirstFileDiff } from './view_first'
import { fileContents, viewOptions } from './view_options'

/** A web worker's face over a Node thread running the library's worker. */
class ThreadWorker extends EventTarget {
  private thread = new NodeWorker(join(dirname(fileURLToPath(import.meta.url)), '../../test_support/diffs_worker_thread.mjs'))
  constructor() {
    super()
    this.thread.on('message', (data) => this.dispatchEvent(new MessageEvent('message', { data })))
    this.thread.on('error', (error) => this.dispatchEvent(new ErrorEvent('error', { error })))
  }
  postMessage(data: unknown, transfer: Transferable[] = []) {
    this.thread.postMessage(data, transfer as never)
  }
  terminate() {
    void this.thread.terminate()
  }
}

/** The viewer, with its renderer in reach. */
class ProbedViewer extends ViewFirstFileDiff<unknown> {
  get renderer() {
    return this.hunksRenderer
  }
}

// As the page's unified pool is set up. Starting a worker loads the highlighter: seconds on a busy machine.
const pool = new WorkerPoolManager(
  { workerFactory: () => new ThreadWorker() as unknown as Worker, poolSize: 1, workerInitializationTimeout: 120_000 },
  { theme: QUENRA_THEME_NAME, lineDiffType: 'none', preferredHighlighter: HIGHLIGHTER },
)
afterAll(() => pool.terminate())

/** Whether each code line the renderer draws for `diff` is highlighted, top to bottom. */
function highlightedLines(renderer: DiffHunksRenderer<unknown>, diff: FileDiffMetadata): boolean[] {
  const result = renderer.renderDiff(diff)
  const drawn = document.createElement('div')
  drawn.innerHTML = result ? renderer.renderFullHTML(result) : ''
  return [...drawn.querySelectorAll('[data-line]')].map((line) => line.querySelector('span[style*="color"]') !== null)
}

describe('a large diff highlighted first at its top', () => {
  it('shows the top highlighted and the rest plain, and takes the whole diff’s highlighting after', async () => {
    await pool.initialize()
    const text = (changed: (line: number) => boolean) =>
      Array.from({ length: 3_000 }, (_, line) => (changed(line) ? `let w${line} = '${line}'` : `const v${line} = ${line}`)).join('\n')
    const oldFile = fileContents({ name: 'a.ts', contents: text(() => false) })
    const newFile = fileContents({ name: 'a.ts', contents: text((line) => line % 500 === 3) })
    const diff = parseDiffFromFile(oldFile, newFile)
    // The renderer's requests for the whole diff are held until the top has been shown.
    const held: (() => void)[] = []
    const highlightWhole = pool.highlightDiffAST.bind(pool)
    const asked = vi.spyOn(pool, 'highlightDiffAST').mockImplementation((...args) => void held.push(() => highlightWhole(...args)))
    const viewer = new ProbedViewer(viewOptions('unified') as never, new Virtualizer(), { lineHeight: 24, hunkLineCount: 5 }, pool)
    expect(viewer.renderer).toBeInstanceOf(DiffHunksRenderer)

    expect(highlightedLines(viewer.renderer, diff).some(Boolean)).toBe(false)
    expect(asked).toHaveBeenCalledTimes(1)

    await highlightTopFirst(viewer, diff, { oldFile, newFile }, pool, 'unified', 20, () => true)
    const early = highlightedLines(viewer.renderer, diff)
    expect([early[0], early.at(-1)]).toEqual([true, false])
    expect(asked).toHaveBeenCalledTimes(2)

    asked.mockRestore()
    for (const release of held) release()
    await vi.waitFor(() => expect(highlightedLines(viewer.renderer, diff).every(Boolean)).toBe(true), { timeout: 120_000 })
  }, 300_000)
})
