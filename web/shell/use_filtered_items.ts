// The filterable list's state without markup: loading for the typed text, fuzzy narrowing, groups,
// and the active row that keys move.
import { createEffect, createMemo, createResource, createSignal, on } from 'solid-js'
import { createList } from 'solid-list'
import { filterItems, type FilterOptions } from './filter_items'

export interface FilteredItemsOptions<T> extends FilterOptions<T> {
  items: readonly T[] | ((filter: string) => readonly T[] | undefined | Promise<readonly T[] | undefined>)
  key: (item: T) => string
  current?: T
  onSelect?: (item: T, index: number) => void
}

export function useFilteredItems<T>(options: FilteredItemsOptions<T>) {
  const [filter, setFilter] = createSignal('')
  const [failure, setFailure] = createSignal<{ error: unknown }>()
  let loads = 0
  const source = () => ({ filter: filter().toLowerCase(), items: options.items })
  const [grouped, { refetch }] = createResource(source, async ({ filter, items }) => {
    const load = ++loads
    let list: readonly T[] | undefined
    try {
      list = typeof items === 'function' ? await items(filter) : items
      if (load === loads) setFailure(undefined)
    } catch (error) {
      // The failure stays with the list, which shows it in place of its items; a failed resource
      // would take the whole page down to the error page.
      console.error('[List] The items could not be loaded:', error)
      if (load === loads) setFailure({ error })
    }
    return filterItems(list ?? [], filter, options)
  })
  const flat = createMemo(() => (grouped.latest ?? []).flatMap((g) => g.items))
  const keys = createMemo(() => flat().map(options.key))

  const initial = options.current !== undefined ? options.key(options.current) : undefined
  const list = createList<string>({ items: keys, initialActive: initial ?? null, loop: true, handleTab: true })
  // Before the first result the current item (else the first) is active; every new result starts at its first item.
  createEffect(
    on(
      () => grouped.latest,
      (result) => {
        if (result) list.setActive(keys()[0] ?? null)
      },
    ),
  )

  const active = () => list.active() ?? (grouped.latest ? '' : (initial ?? ''))

  function choose() {
    const key = active()
    const index = key ? keys().indexOf(key) : -1
    if (index >= 0) options.onSelect?.(flat()[index], index)
  }

  function onKeyDown(event: KeyboardEvent) {
    if (flat().length === 0) return
    if (event.key === 'Enter') {
      event.preventDefault()
      choose()
      return
    }
    list.onKeyDown(event)
  }

  return {
    grouped,
    flat,
    /** The failure of the latest load, when it failed. */
    failure: () => failure()?.error,
    filter,
    onInput: (text: string) => setFilter(text),
    clear: () => setFilter(''),
    refetch: () => void refetch(),
    reset: () => list.setActive(keys()[0] ?? null),
    active,
    setActive: (key: string | undefined | null) => list.setActive(key ?? null),
    onKeyDown,
    choose,
  }
}
