// A file before and after a change, in one column or side by side, highlighted in the workers.
import { FileDiff, type DiffLineAnnotation, type FileDiffMetadata } from '@pierre/diffs'
import { createEffect, createMemo, createSignal, onCleanup, splitProps, untrack, type JSX } from 'solid-js'
import { ignoreFailure } from '../../shell/ignore_failure'
import type { DiffStyle } from '../../shell/layout'
import { changedLineCount } from './changed_lines'
import { compareFiles } from './compare_files'
import { lineCount } from './line_count'
import { createMediaQuery } from './media_query'
import { fileContents, viewOptions, type FileRecord } from './view_options'
import { highlightTopFirst, ViewFirstFileDiff } from './view_first'
import { viewRootStyle } from './viewer_style'
import { LINE_HEIGHT, LINES_PER_STEP, scrollRootOf, VIRTUALIZE_LINES, virtualizerFor } from './virtualizers'
import { workerPool } from './worker_pools'
import { WorkerTimeout } from '../worker_requests'

export interface DiffProps {
  before: FileRecord
  after: FileRecord
  diffStyle?: DiffStyle
  annotations?: DiffLineAnnotation<unknown>[]
  /** Accepted, but the view is styled through its data attributes only. */
  class?: string
  classList?: Record<string, boolean | undefined>
  /** Any other property is a viewer option over the defaults. */
  [option: string]: unknown
}

export const NARROW_WIDTH_QUERY = '(max-width: 640px)'

/**
 * A large diff whose worker failed is compared on the page only where its changed lines (both
 * sides, between the files' common start and end) are at most this many: the comparison grows with
 * the square of a rewrite's size (a rewrite of 50,000 lines took 25 s), and on the page nothing
 * could stop it. A 2,500-line rewrite takes a fifth of a second.
 */
export const PAGE_COMPARE_LINES = 5000

export function Diff(props: DiffProps): JSX.Element {
  const [local, others] = splitProps(props, ['before', 'after', 'class', 'classList', 'annotations'])
  const narrow = createMediaQuery(NARROW_WIDTH_QUERY)
  const options = createMemo(() => {
    const style: DiffStyle = others.diffStyle === 'split' ? 'split' : 'unified'
    return { ...viewOptions(style), ...others, diffStyle: style, ...(narrow() ? { disableLineNumbers: true } : {}) }
  })

  let root!: HTMLDivElement
  let viewer: FileDiff<unknown> | undefined
  let release: (() => void) | undefined
  const [virtualized, setVirtualized] = createSignal(false)
  const dispose = () => {
    viewer?.cleanUp()
    viewer = undefined
    release?.()
    release = undefined
  }

  createEffect(() => {
    const opts = options()
    const oldFile = fileContents(local.before)
    const newFile = fileContents(local.after)
    const annotations = local.annotations
    untrack(() => {
      dispose()
      const pool = workerPool(opts.diffStyle)
      const large = lineCount(oldFile.contents) + lineCount(newFile.contents) > VIRTUALIZE_LINES
      setVirtualized(large)
      if (large) {
        const shared = virtualizerFor(scrollRootOf(root))
        release = shared.release
        viewer = new ViewFirstFileDiff<unknown>(
          opts as never,
          shared.virtualizer,
          { lineHeight: LINE_HEIGHT, hunkLineCount: LINES_PER_STEP },
          pool,
        )
      } else {
        viewer = new FileDiff<unknown>(opts as never, pool)
      }
      root.replaceChildren()
      const shown = viewer
      const show = (fileDiff?: FileDiffMetadata) => {
        // The files changed or the view went while they were compared.
        if (viewer !== shown) return
        shown.render({ fileDiff, oldFile, newFile, lineAnnotations: annotations, containerWrapper: root })
      }
      // Files the worker could not compare in its time limit would hold the page as long, and so
      // could any large enough files the worker failed on: the new text is shown as it is instead.
      const showPlain = () => {
        if (viewer !== shown) return
        dispose()
        const plain = document.createElement('pre')
        plain.setAttribute('data-slot', 'diff-plain')
        plain.textContent = newFile.contents
        root.replaceChildren(plain)
      }
      // A large diff is drawn from its top: the rows of a window's height and a little more are
      // highlighted first.
      const showFirstRows = (fileDiff: FileDiffMetadata) => {
        show(fileDiff)
        if (!(shown instanceof ViewFirstFileDiff)) return
        const rows = Math.ceil(window.innerHeight / LINE_HEIGHT) + LINES_PER_STEP * 4
        // Without it the whole diff's highlighting still comes, and its failure is the viewer's to report.
        highlightTopFirst(shown, fileDiff, { oldFile, newFile }, pool, opts.diffStyle, rows, () => viewer === shown).catch(ignoreFailure)
      }
      if (large)
        compareFiles(oldFile, newFile, opts.parseDiffOptions).then(showFirstRows, (error) =>
          error instanceof WorkerTimeout || changedLineCount(oldFile.contents, newFile.contents) > PAGE_COMPARE_LINES
            ? showPlain()
            : show(),
        )
      else show()
    })
  })
  onCleanup(dispose)

  return <div ref={root} data-component="diff" data-virtualized={virtualized() ? 'true' : 'false'} style={viewRootStyle} />
}
