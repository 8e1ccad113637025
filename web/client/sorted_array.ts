// Every synchronized list is kept in ascending code-unit order of its records' ids; lookups
// binary-search that order, so every sort that fills such a list must use `compareIds`.

export function compareIds(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0
}

export function sortById<T extends { id: string }>(list: T[]): T[] {
  return list.sort((a, b) => compareIds(a.id, b.id))
}

export const SortedArray = {
  search<T>(list: readonly T[], id: string, keyOf: (item: T) => string): { found: boolean; index: number } {
    let low = 0
    let high = list.length - 1
    while (low <= high) {
      const middle = Math.floor((low + high) / 2)
      const key = keyOf(list[middle])
      if (key === id) return { found: true, index: middle }
      if (key < id) low = middle + 1
      else high = middle - 1
    }
    return { found: false, index: low }
  },

  insert<T>(list: T[], item: T, keyOf: (item: T) => string): T[] {
    const key = keyOf(item)
    let low = 0
    let high = list.length
    while (low < high) {
      const middle = (low + high) >>> 1
      if (keyOf(list[middle]) < key) low = middle + 1
      else high = middle
    }
    list.splice(low, 0, item)
    return list
  },
}
