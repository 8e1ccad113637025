// Which turn the reader is at, and where stepping from it leads.

/**
 * The index of the last of `count` elements, in document order and so by growing offset, whose
 * offset is at most the threshold; -1 when the first already starts below it. A binary search, so a
 * long timeline costs a handful of offset reads per frame.
 */
export function spyCurrent(count: number, offsetAt: (index: number) => number, threshold: number): number {
  let low = 0
  let high = count
  while (low < high) {
    const middle = (low + high) >> 1
    if (offsetAt(middle) > threshold) high = middle
    else low = middle + 1
  }
  return low - 1
}

/**
 * The message a step of +1 or -1 leads to from the current one; from an unknown current, the first
 * (forwards) or the last (backwards). None past either end.
 */
export function stepTarget<T extends { id: string }>(list: readonly T[], currentID: string | undefined, delta: number): T | undefined {
  if (list.length === 0) return undefined
  const index = currentID === undefined ? -1 : list.findIndex((item) => item.id === currentID)
  const target = index < 0 ? (delta > 0 ? 0 : list.length - 1) : index + delta
  return list[target]
}
