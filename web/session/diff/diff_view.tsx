// A file before and after a change, in one column or side by side, highlighted in the workers.
import { FileDiff, type DiffLineAnnotation } from '@pierre/diffs'
import { createEffect, createMemo, onCleanup, splitProps, untrack, type JSX } from 'solid-js'
import { createMediaQuery } from './media_query'
import { fileContents, viewOptions, type DiffStyle, type FileRecord } from './view_options'
import { viewRootStyle } from './viewer_style'
import { workerPool } from './worker_pools'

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

export function Diff(props: DiffProps): JSX.Element {
  const [local, others] = splitProps(props, ['before', 'after', 'class', 'classList', 'annotations'])
  const narrow = createMediaQuery(NARROW_WIDTH_QUERY)
  const options = createMemo(() => {
    const style: DiffStyle = others.diffStyle === 'split' ? 'split' : 'unified'
    return { ...viewOptions(style), ...others, diffStyle: style, ...(narrow() ? { disableLineNumbers: true } : {}) }
  })

  let root!: HTMLDivElement
  let viewer: FileDiff<unknown> | undefined

  createEffect(() => {
    const opts = options()
    const oldFile = fileContents(local.before)
    const newFile = fileContents(local.after)
    const annotations = local.annotations
    untrack(() => {
      viewer?.cleanUp()
      viewer = new FileDiff<unknown>(opts as never, workerPool(opts.diffStyle))
      root.replaceChildren()
      viewer.render({ oldFile, newFile, lineAnnotations: annotations, containerWrapper: root })
    })
  })
  onCleanup(() => viewer?.cleanUp())

  return <div ref={root} data-component="diff" style={viewRootStyle} />
}
