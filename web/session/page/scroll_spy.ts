// Which turn the reader is at, and where stepping from it leads.

/** The last element that starts above the threshold, walking in document order. */
export function spyCurrent(elements: readonly { offsetTop: number; id: string }[], threshold: number): string | undefined {
  let current: string | undefined
  for (const element of elements) {
    if (element.offsetTop > threshold) break
    current = element.id
  }
  return current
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
