// Where each column of a table starts and ends, as CSS variables on the table: --re-left-<n> is the
// width of the columns before column n (1-based), --re-right-<n> the width of those after it. The
// tables' style sheet keeps the columns a user needs in view with them (sticky to either edge) while
// the rest scrolls; they follow the header cells as the user resizes a column or the panel changes.
import { onCleanup, onMount } from 'solid-js'

/** The offsets of the columns of the given widths, in column order. */
export function columnOffsets(widths: readonly number[]): { left: number[]; right: number[] } {
  const total = widths.reduce((sum, w) => sum + w, 0)
  let before = 0
  const left: number[] = []
  const right: number[] = []
  for (const width of widths) {
    left.push(before)
    before += width
    right.push(total - before)
  }
  return { left, right }
}

export function useColumnOffsets(table: () => HTMLTableElement | undefined): void {
  let observer: ResizeObserver | undefined
  const write = () => {
    const element = table()
    const cells = element ? [...element.querySelectorAll<HTMLTableCellElement>('thead th')] : []
    if (!element || cells.length === 0) return
    const { left, right } = columnOffsets(cells.map((cell) => cell.getBoundingClientRect().width))
    cells.forEach((_, i) => {
      element.style.setProperty(`--re-left-${i + 1}`, `${left[i]}px`)
      element.style.setProperty(`--re-right-${i + 1}`, `${right[i]}px`)
    })
  }
  onMount(() => {
    const element = table()
    if (!element || typeof ResizeObserver === 'undefined') return
    observer = new ResizeObserver(write)
    for (const cell of element.querySelectorAll('thead th')) observer.observe(cell)
    write()
  })
  onCleanup(() => observer?.disconnect())
}
