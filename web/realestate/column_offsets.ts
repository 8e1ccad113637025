// Keeping the columns a user needs in view while a table is wider than its box: the box is marked
// data-overflowing="true" while the table overflows it, and the table then carries, as CSS
// variables, where each column starts and ends: --re-left-<n> is the width of the columns before
// column n (1-based), --re-right-<n> the width of those after it. The tables' style sheet sticks the
// cells marked data-sticky to an edge with them, so only a narrow panel pays for sticky cells; the
// offsets follow the header cells as the user resizes a column or the panel changes.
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

export function useStickyColumns(box: () => HTMLElement | undefined, table: () => HTMLTableElement | undefined): void {
  let observer: ResizeObserver | undefined
  const update = () => {
    const outer = box()
    const element = table()
    if (!outer || !element) return
    const overflowing = element.offsetWidth > outer.clientWidth + 1
    outer.dataset.overflowing = overflowing ? 'true' : 'false'
    if (!overflowing) return
    const cells = [...element.querySelectorAll<HTMLTableCellElement>('thead th')]
    const { left, right } = columnOffsets(cells.map((cell) => cell.getBoundingClientRect().width))
    cells.forEach((_, i) => {
      element.style.setProperty(`--re-left-${i + 1}`, `${left[i]}px`)
      element.style.setProperty(`--re-right-${i + 1}`, `${right[i]}px`)
    })
  }
  onMount(() => {
    const outer = box()
    const element = table()
    if (!outer || !element || typeof ResizeObserver === 'undefined') return
    observer = new ResizeObserver(update)
    observer.observe(outer)
    for (const cell of element.querySelectorAll('thead th')) observer.observe(cell)
  })
  onCleanup(() => observer?.disconnect())
}
