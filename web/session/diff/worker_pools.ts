// Two shared pools of highlighting workers: split views mark changed words, unified views and file
// views mark whole lines, and each pool caches its results by the files' cache keys.
import { WorkerPoolManager } from '@pierre/diffs/worker'
import DiffsWorker from '@pierre/diffs/worker/worker.js?worker'
import { HIGHLIGHTER, registerQuenraTheme } from '../highlight/highlighter'
import { QUENRA_THEME_NAME } from '../highlight/quenra_theme'

export type PoolStyle = 'split' | 'unified'

const pools = new Map<PoolStyle, WorkerPoolManager>()

/** The pool of a style, created and started the first time a view needs it; it lives as long as the page. */
export function workerPool(style: PoolStyle): WorkerPoolManager {
  let pool = pools.get(style)
  if (!pool) {
    registerQuenraTheme()
    pool = new WorkerPoolManager(
      { workerFactory: () => new DiffsWorker(), poolSize: 2 },
      { theme: QUENRA_THEME_NAME, lineDiffType: style === 'split' ? 'word-alt' : 'none', preferredHighlighter: HIGHLIGHTER },
    )
    pool.initializeIfNeeded()
    pools.set(style, pool)
  }
  return pool
}

/** How each pool that exists is doing (ready workers, queued tasks, cache sizes). */
export function poolStats(): Partial<Record<PoolStyle, ReturnType<WorkerPoolManager['getStats']>>> {
  return Object.fromEntries([...pools].map(([style, pool]) => [style, pool.getStats()]))
}
