// The record a table tab shows in its detail panel, and the update and delete the panel asks of
// it. Shared by the listings and customers tabs: both keep the selection across reloads by id.
import { batch, createSignal } from 'solid-js'
import type { RecordId } from './types'

export interface RecordSelectionDeps<T, C> {
  /** Loads the table again; the records on show, or undefined when the load failed or was overtaken. */
  load: () => Promise<readonly T[] | undefined>
  update: (id: RecordId, changes: C) => Promise<{ data?: T }>
  remove: (id: RecordId) => Promise<unknown>
  /** Closes the dialog on show (the delete confirmation). */
  closeDialog: () => void
}

export function createRecordSelection<T extends { id: RecordId }, C>(deps: RecordSelectionDeps<T, C>) {
  const [selected, setSelected] = createSignal<T>()
  const [actionLoading, setActionLoading] = createSignal(false)

  return {
    selected,
    actionLoading,
    /** The same record again closes the panel; another one replaces it. */
    select(record: T) {
      const current = selected()
      setSelected(() => (current?.id === record.id ? undefined : record))
    },
    clearSelection: () => setSelected(undefined),

    /** A change on the server: load again and show the fresh record of the selected one, if it is still there. */
    async refresh() {
      const id = selected()?.id
      const fresh = await deps.load()
      if (id === undefined || !fresh) return
      const found = fresh.find((record) => record.id === id)
      if (found) setSelected(() => found)
    },

    /** Rejects when the server refuses, so that the editor can say why and stay open. */
    async update(changes: C) {
      const current = selected()
      if (!current) return
      const result = await deps.update(current.id, changes)
      const updated = result.data
      if (updated && typeof updated === 'object' && 'id' in updated) setSelected(() => updated)
      void deps.load()
    },

    /** Rejects when the server refuses, so that the confirmation can say so; the row stays. */
    async remove() {
      const current = selected()
      if (!current) return
      setActionLoading(true)
      try {
        await deps.remove(current.id)
        batch(() => {
          setSelected(undefined)
          deps.closeDialog()
        })
        void deps.load()
      } finally {
        setActionLoading(false)
      }
    },
  }
}
