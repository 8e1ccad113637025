// How many of the five change bars are drawn as added, deleted and unchanged for a change count.

/** A change's line counts; records from the server may carry anything, and only numbers count. */
export interface ChangeCounts {
  additions?: unknown
  deletions?: unknown
  [field: string]: unknown
}

const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0)

export interface BarAllocation {
  added: number
  deleted: number
  neutral: number
}

export const BAR_COUNT = 5

/** Sums a single record or a list of them; an absent count is 0. */
export function totalChanges(changes: ChangeCounts | readonly ChangeCounts[] | undefined): { additions: number; deletions: number } {
  const list = Array.isArray(changes) ? changes : changes ? [changes as ChangeCounts] : []
  let additions = 0
  let deletions = 0
  for (const entry of list) {
    additions += count(entry.additions)
    deletions += count(entry.deletions)
  }
  return { additions, deletions }
}

// Halves round up, so 2.5 bars become 3 whatever the sign convention of Math.round would do.
const roundHalfUp = (value: number) => Math.floor(value + 0.5)

function capFor(count: number): number {
  if (count > 0 && count <= 5) return 1
  if (count > 5 && count <= 10) return 2
  return Infinity
}

export function allocateBars(additions: number, deletions: number): BarAllocation {
  const total = additions + deletions
  if (total === 0) return { added: 0, deleted: 0, neutral: BAR_COUNT }
  if (total < 5) {
    const added = additions > 0 ? 1 : 0
    const deleted = deletions > 0 ? 1 : 0
    return { added, deleted, neutral: BAR_COUNT - added - deleted }
  }
  const larger = Math.max(additions, deletions)
  const smaller = Math.min(additions, deletions)
  const ratio = smaller === 0 ? Infinity : larger / smaller
  // A lopsided or large change may use the fifth bar; a small balanced one leaves it neutral.
  const slots = total < 20 || ratio < 4 ? 4 : 5
  const addedShare = (additions / total) * slots
  const deletedShare = (deletions / total) * slots
  let added = additions > 0 ? Math.max(1, roundHalfUp(addedShare)) : 0
  let deleted = deletions > 0 ? Math.max(1, roundHalfUp(deletedShare)) : 0
  added = Math.min(added, capFor(additions))
  deleted = Math.min(deleted, capFor(deletions))
  if (added + deleted > slots) {
    if (addedShare > deletedShare) added = slots - deleted
    else deleted = slots - added
  }
  return { added, deleted, neutral: Math.max(0, BAR_COUNT - added - deleted) }
}
