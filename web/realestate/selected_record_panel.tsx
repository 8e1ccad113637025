// The detail panel of a table's selected record, drawn anew only when another record is selected.
// A reload or a save hands the tab a fresh copy of the same record (a new object each time, after
// any change on the server, even to another record); drawing the panel anew for each would drop a
// click that lands during the redraw and reset what the panel holds (its scroll, an open menu).
// The fresh copy instead updates the panel in place.
import { createMemo, Show, type Accessor, type JSX } from 'solid-js'
import type { ListingId } from './types'

export function SelectedRecordPanel<T extends { id: ListingId }>(props: {
  selected: Accessor<T | undefined>
  /** Draws the panel once per selected record; `record` follows that record's fresh copies. */
  children: (record: Accessor<T>) => JSX.Element
}): JSX.Element {
  const shown = createMemo(() => props.selected(), undefined, { equals: (a, b) => a?.id === b?.id })
  return (
    <Show when={shown()} keyed>
      {(first) => props.children(() => props.selected() ?? first)}
    </Show>
  )
}
