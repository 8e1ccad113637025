// Which rows of a long table of equal rows to draw: those in view and a few on either side. The
// customers tab holds thousands, and the engine's layout of a table that size (not the script)
// would take most of a second; rows outside the window are stood for by two spacer rows.

export interface RowWindowInput {
  /** The scroll container's scrollTop and height. */
  scrollTop: number
  viewport: number
  /** Where the first row starts inside the scrolled content. */
  offset: number
  rowHeight: number
  count: number
  /** Rows drawn beyond each edge of the view. */
  overscan: number
}

/** The rows [start, end) to draw. */
export function rowWindow({ scrollTop, viewport, offset, rowHeight, count, overscan }: RowWindowInput): { start: number; end: number } {
  if (count === 0 || rowHeight <= 0) return { start: 0, end: 0 }
  // The part of the table in view, in the table's own coordinates.
  const top = scrollTop - offset
  const bottom = top + Math.max(viewport, 0)
  const first = Math.min(count, Math.floor(Math.max(0, top) / rowHeight))
  const last = Math.min(count, Math.ceil(Math.max(0, bottom) / rowHeight))
  return { start: Math.max(0, first - overscan), end: Math.min(count, last + overscan) }
}
