// Narrowing, grouping and ordering of a picker's items: the pure half of the filterable list.
import fuzzysort from 'fuzzysort'

export interface ItemGroup<T> {
  category: string
  items: T[]
}

export interface FilterOptions<T> {
  filterKeys?: readonly string[]
  groupBy?: (item: T) => string | undefined
  sortBy?: (a: T, b: T) => number
  sortGroupsBy?: (a: ItemGroup<T>, b: ItemGroup<T>) => number
}

/** Fuzzy matches best first, or every item in its order when the filter is empty. */
export function fuzzyFilter<T>(items: readonly T[], filter: string, filterKeys?: readonly string[]): T[] {
  if (filter === '') return [...items]
  if ((!filterKeys || filterKeys.length === 0) && items.every((i) => typeof i === 'string')) {
    return fuzzysort.go(filter, items as readonly string[]).map((r) => r.target as T)
  }
  const keys = [...(filterKeys ?? [])]
  if (keys.length === 0) return []
  return fuzzysort.go(filter, items as readonly object[], { keys }).map((r) => r.obj as T)
}

export function groupItems<T>(items: readonly T[], options: FilterOptions<T>): ItemGroup<T>[] {
  const groups = new Map<string, T[]>()
  for (const item of items) {
    const category = options.groupBy ? options.groupBy(item) : ''
    if (category === undefined || category === null) continue
    let list = groups.get(category)
    if (!list) groups.set(category, (list = []))
    list.push(item)
  }
  const result = [...groups].map(([category, list]) => ({ category, items: options.sortBy ? [...list].sort(options.sortBy) : list }))
  return options.sortGroupsBy ? result.sort(options.sortGroupsBy) : result
}

export function filterItems<T>(items: readonly T[], filter: string, options: FilterOptions<T>): ItemGroup<T>[] {
  return groupItems(fuzzyFilter(items, filter.toLowerCase(), options.filterKeys), options)
}

/** What the list says when it shows no item: the message, then " for " and the filter in straight quotes. */
export function emptyListText(filter: string, loading: boolean, emptyMessage?: string): { message: string; filter: string } {
  return { message: emptyMessage ?? (loading ? 'Loading' : 'No results'), filter: `"${filter}"` }
}
