// The arithmetic of a resize drag, apart from the DOM so the limits and collapse rule are testable.
export type ResizeDirection = 'horizontal' | 'vertical'

export function rawSize(direction: ResizeDirection, startSize: number, start: number, now: number): number {
  // Dragging right widens a panel whose handle is on its right edge; dragging up heightens one whose handle is on top.
  return startSize + (direction === 'horizontal' ? now - start : start - now)
}

/** With max below min (a small window), max wins. */
export function clampSize(raw: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, raw))
}

export function shouldCollapse(raw: number, threshold: number | undefined): boolean {
  const limit = threshold ?? 0
  return limit > 0 && raw < limit
}
