// The detail panel of a table's selected record, drawn anew only when another record is selected.
// A reload or a save hands the tab a fresh copy of the same record (a new object each time, after
// any change on the server, even to another record); drawing the panel anew for each would drop a
// click that lands during the redraw and reset what the panel holds (its scroll, an open menu).
// The fresh copy instead updates the panel in place.
import { createMemo, onCleanup, Show, type Accessor, type JSX } from 'solid-js'
import { catchFallenFocus } from '../shell/focus_handover'
import type { RecordId } from './types'

export function SelectedRecordPanel<T extends { id: RecordId }>(props: {
  selected: Accessor<T | undefined>
  /** Draws the panel once per selected record; `record` follows that record's fresh copies. */
  children: (record: Accessor<T>) => JSX.Element
  /** What takes the focus that the panel (or the confirmation it opened) held when it goes: the tab that showed it. */
  returnFocus?: () => HTMLElement | undefined
}): JSX.Element {
  const shown = createMemo(() => props.selected(), undefined, { equals: (a, b) => a?.id === b?.id })
  return (
    <Show when={shown()} keyed>
      {(first) => {
        // Its close cross and a confirmed delete take the panel away with the focus in it. Handed on
        // once the panel has left the page; a focus that went elsewhere (a row, a tab) stays there.
        onCleanup(() => queueMicrotask(() => catchFallenFocus(props.returnFocus?.())))
        return props.children(() => props.selected() ?? first)
      }}
    </Show>
  )
}
