// One read-only file, highlighted in the workers, with lines the user can select; a large one draws
// only the lines near the view.
import { DEFAULT_VIRTUAL_FILE_METRICS, File, VirtualizedFile, type LineAnnotation } from '@pierre/diffs'
import { createEffect, createMemo, createSignal, onCleanup, onMount, splitProps, untrack, type JSX } from 'solid-js'
import { lineCount } from './line_count'
import { selectedLinesFrom, type SelectedLines } from './line_selection'
import { fileContents, viewOptions } from './view_options'
import { viewRootStyle } from './viewer_style'
import { LINE_HEIGHT, LINES_PER_STEP, scrollRootOf, VIRTUALIZE_LINES, virtualizerFor } from './virtualizers'
import { workerPool } from './worker_pools'

export interface CodeFile {
  name: string
  contents: string
  cacheKey?: string
  [member: string]: unknown
}

export interface CodeProps {
  file: CodeFile
  annotations?: LineAnnotation<unknown>[]
  class?: string
  classList?: Record<string, boolean | undefined>
  selectedLines?: SelectedLines | null
  enableLineSelection?: boolean
  onLineSelected?: (selection: SelectedLines | undefined) => void
  overflow?: 'wrap' | 'scroll'
  /** Any other property is a viewer option over the defaults. */
  [option: string]: unknown
}

export function Code(props: CodeProps): JSX.Element {
  const [local, others] = splitProps(props, ['file', 'class', 'classList', 'annotations', 'selectedLines'])
  const options = createMemo(() => {
    const { onLineSelected, ...rest } = others
    return {
      ...viewOptions('unified'),
      ...rest,
      // The viewer reports no selection as null; callers see none.
      ...(onLineSelected ? { onLineSelected: (range: SelectedLines | null) => onLineSelected(range ?? undefined) } : {}),
    }
  })

  let root!: HTMLDivElement
  const large = createMemo(() => lineCount(local.file?.contents ?? '') > VIRTUALIZE_LINES)
  // One viewer per set of options, always on the unified pool. A large file's viewer draws only the lines
  // near the view, following the scroller that holds it (known once the root is in the page).
  const [mounted, setMounted] = createSignal(false)
  onMount(() => setMounted(true))
  const viewer = createMemo(() => {
    if (!mounted()) return undefined
    const pool = workerPool('unified')
    if (!large()) {
      const made = new File<unknown>(options() as never, pool)
      onCleanup(() => made.cleanUp())
      return made
    }
    const shared = virtualizerFor(scrollRootOf(root))
    const made = new VirtualizedFile<unknown>(
      options() as never,
      shared.virtualizer,
      { ...DEFAULT_VIRTUAL_FILE_METRICS, lineHeight: LINE_HEIGHT, hunkLineCount: LINES_PER_STEP },
      pool,
    )
    onCleanup(() => {
      made.cleanUp()
      shared.release()
    })
    return made
  })

  createEffect(() => {
    const current = viewer()
    const file = fileContents(local.file, local.file?.cacheKey)
    const annotations = local.annotations
    if (!current) return
    untrack(() => {
      root.replaceChildren()
      // Forced: the viewer skips a render of the same file, and the root was just emptied.
      current.render({ file, lineAnnotations: annotations, containerWrapper: root, forceRender: true })
    })
  })

  createEffect(() => {
    const current = viewer()
    const selection = local.selectedLines ?? null
    untrack(() => current?.setSelectedLines(selection ? { ...selection } : null))
  })

  const onMouseUp = () => {
    if (!others.enableLineSelection) return
    const selection = selectedLinesFrom(root, window.getSelection())
    if (selection) viewer()?.setSelectedLines(selection)
  }

  return (
    <div
      ref={root}
      data-component="code"
      data-virtualized={large() ? 'true' : 'false'}
      class={local.class}
      classList={local.classList}
      style={viewRootStyle}
      onMouseUp={onMouseUp}
    />
  )
}
