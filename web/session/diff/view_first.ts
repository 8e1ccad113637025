// A large diff's first lines are highlighted before the rest. One worker tokenizes both files of a
// diff in one task (two to four seconds for 5,000 lines here), and the view stays plain until then.
// The diff of the files' first lines, cut where both files meet at the start of a hunk past what the
// view shows, has the same rows up to there; the pool's other worker highlights it in tens of
// milliseconds, its lines are shown at once, and the rest stay plain until the whole diff's
// highlighting takes the place of both.
import {
  parseDiffFromFile,
  VirtualizedFileDiff,
  type FileContents,
  type FileDiffMetadata,
  type Hunk,
  type RenderDiffOptions,
  type ThemedDiffResult,
} from '@pierre/diffs'
import type { WorkerPoolManager } from '@pierre/diffs/worker'
import type { DiffStyle } from '../../shell/layout'
import { fileContents } from './view_options'

export class ViewFirstFileDiff<LAnnotation> extends VirtualizedFileDiff<LAnnotation> {
  /**
   * Shows highlighted lines that are not the whole diff's: the viewer keeps asking the pool for the
   * whole diff, fills the lines this lacks with plain ones, and replaces all of them when it comes.
   * The library has no public way to do this, so its renderer is told directly, as the pool tells
   * it, that the result is not the whole highlighting; view_first.test.ts holds the pinned version
   * of the library to that.
   */
  showEarlyHighlight(diff: FileDiffMetadata, result: ThemedDiffResult, options: RenderDiffOptions): void {
    this.hunksRenderer.onHighlightSuccess(diff, result, options, false)
  }
}

export interface TopCut {
  /** Hunks before the cut. */
  hunks: number
  /** Lines of each file before the cut. */
  deletions: number
  additions: number
}

/**
 * Where both files can be cut once at least `rows` rows are drawn: the start of the next hunk, where
 * the files are aligned. None when the whole diff comes first.
 */
export function topCut(diff: FileDiffMetadata, style: DiffStyle, rows: number): TopCut | undefined {
  let drawn = 0
  for (let index = 0; index < diff.hunks.length; index++) {
    const hunk = diff.hunks[index]
    if (index > 0 && drawn >= rows) return { hunks: index, deletions: hunk.deletionLineIndex, additions: hunk.additionLineIndex }
    drawn += style === 'split' ? hunk.splitLineCount : hunk.unifiedLineCount
  }
  return undefined
}

const HUNK_FIELDS = [
  'collapsedBefore',
  'deletionLineIndex',
  'deletionCount',
  'additionLineIndex',
  'additionCount',
  'splitLineStart',
  'splitLineCount',
  'unifiedLineStart',
  'unifiedLineCount',
] as const satisfies readonly (keyof Hunk)[]

/** Whether the first `count` hunks of both diffs draw the same rows. */
export function sameHunks(a: FileDiffMetadata, b: FileDiffMetadata, count: number): boolean {
  if (a.hunks.length < count || b.hunks.length < count) return false
  for (let index = 0; index < count; index++) {
    if (HUNK_FIELDS.some((field) => a.hunks[index][field] !== b.hunks[index][field])) return false
  }
  return true
}

/** The first `lines` lines of a file, as a file of their own (with its own cache key). */
export function fileHead(file: FileContents, lines: number): FileContents {
  let end = 0
  for (let line = 0; line < lines; line++) {
    const next = file.contents.indexOf('\n', end)
    if (next < 0) return fileContents({ name: file.name, contents: file.contents })
    end = next + 1
  }
  return fileContents({ name: file.name, contents: file.contents.slice(0, end) })
}

/**
 * Highlights the first `rows` rows of `diff` on the pool and hands them to `viewer`, unless the
 * whole diff's highlighting is there already, the view has moved on (`current` false), or the cut
 * files do not compare to the same rows.
 */
export async function highlightTopFirst(
  viewer: ViewFirstFileDiff<unknown>,
  diff: FileDiffMetadata,
  files: { oldFile: FileContents; newFile: FileContents },
  pool: WorkerPoolManager,
  style: DiffStyle,
  rows: number,
  current: () => boolean,
): Promise<void> {
  if (!diff.hunks?.length || pool.getDiffResultCache(diff)) return
  const cut = topCut(diff, style, rows)
  if (!cut) return
  const head = parseDiffFromFile(fileHead(files.oldFile, cut.deletions), fileHead(files.newFile, cut.additions))
  if (!sameHunks(head, diff, cut.hunks)) return
  await pool.primeDiffHighlightCache(head)
  const highlighted = pool.getDiffResultCache(head)
  if (!highlighted || !current()) return
  const { code } = highlighted.result
  // Copied: the viewer adds plain rows to the result it shows, which must not reach the pool's cache.
  const lines = (from: ThemedDiffResult['code']['deletionLines'], count: number) => Array.from({ length: count }, (_, i) => from[i])
  viewer.showEarlyHighlight(
    diff,
    {
      ...highlighted.result,
      code: { deletionLines: lines(code.deletionLines, cut.deletions), additionLines: lines(code.additionLines, cut.additions) },
    },
    highlighted.options,
  )
}
