// A table header cell whose column the user widens or narrows by dragging a grip on its right
// edge. Widths live as long as the table.
import { createSignal, onCleanup, onMount, Show, type JSX } from 'solid-js'

export interface ResizableHeaderCellProps {
  initialWidth?: number
  minWidth?: number
  resizable?: boolean
  class?: string
  style?: JSX.CSSProperties
  /** Kept in view at an edge of the table while it overflows (see tables.css and `stickyCell`); tables.css positions it. */
  'data-sticky'?: StickySide
  children?: JSX.Element
}

export type StickySide = 'left' | 'left-edge' | 'right' | 'right-edge'

/**
 * The attributes of a cell of column `n` (1-based) kept in view at one edge of its table. The cell
 * carries its offset as --re-edge, which tables.css applies only while the cell is sticky: a header
 * cell is positioned relative otherwise (for its grip), where the same offset would shift it off its
 * column once the table has overflowed and measured its offsets.
 */
export function stickyCell(side: StickySide, n: number): { 'data-sticky': StickySide; style: JSX.CSSProperties } {
  const edge = side.startsWith('left') ? 'left' : 'right'
  return { 'data-sticky': side, style: { '--re-edge': `var(--re-${edge}-${n})` } }
}

const DEFAULT_MIN_WIDTH = 50
const FALLBACK_START_WIDTH = 100

export function ResizableHeaderCell(props: ResizableHeaderCellProps): JSX.Element {
  let cell: HTMLTableCellElement | undefined
  const [width, setWidth] = createSignal<number | undefined>(props.initialWidth)
  let dragging = false
  let startX = 0
  let startWidth = 0

  const releaseBody = () => {
    document.body.style.cursor = ''
    document.body.style.userSelect = ''
  }
  // Listeners on the document, so that a drag ends wherever the button is released.
  const onMove = (event: MouseEvent) => {
    if (!dragging) return
    setWidth(Math.max(props.minWidth || DEFAULT_MIN_WIDTH, startWidth + (event.clientX - startX)))
  }
  const onUp = () => {
    if (!dragging) return
    dragging = false
    releaseBody()
  }
  onMount(() => {
    document.addEventListener('mousemove', onMove)
    document.addEventListener('mouseup', onUp)
  })
  onCleanup(() => {
    document.removeEventListener('mousemove', onMove)
    document.removeEventListener('mouseup', onUp)
    // A table removed in the middle of a drag must not leave the whole window in resize mode.
    if (dragging) releaseBody()
  })

  const press = (event: MouseEvent) => {
    event.preventDefault()
    event.stopPropagation()
    dragging = true
    startX = event.clientX
    startWidth = cell?.getBoundingClientRect().width || FALLBACK_START_WIDTH
    document.body.style.cursor = 'col-resize'
    document.body.style.userSelect = 'none'
  }

  const style = (): JSX.CSSProperties | undefined => {
    const w = width()
    return w === undefined ? props.style : { ...props.style, width: `${w}px`, 'min-width': `${w}px` }
  }

  return (
    <th
      ref={cell}
      data-component="resizable-header-cell"
      data-sticky={props['data-sticky']}
      // A sticky cell is positioned by the tables' style sheet ("relative" here would undo its stickiness).
      class={`${props['data-sticky'] ? '' : 'relative '}select-none ${props.class ?? ''}`}
      style={style()}
    >
      {props.children}
      <Show when={props.resizable !== false}>
        <div
          data-slot="resize-grip"
          class="absolute right-0 top-0 z-10 h-full w-1.5 cursor-col-resize transition-colors hover:bg-icon-info-base/50"
          onMouseDown={press}
        />
      </Show>
    </th>
  )
}
