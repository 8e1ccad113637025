// Applies one server event to a directory store. Lists stay in ascending id order; records are
// replaced in place so that only the views of the changed record render again.
import { batch } from 'solid-js'
import { produce, reconcile, type SetStoreFunction } from 'solid-js/store'
import type { EventClock } from './event_clock'
import { SortedArray } from './sorted_array'
import type { DirectoryStore, GlobalStore, Project, ServerEvent } from './types'

type Setter = (...args: unknown[]) => void
type Path = (string | number)[]

const byId = (record: { id: string }) => record.id

export function upsertSorted<T extends { id: string }>(set: Setter, path: Path, list: readonly T[] | undefined, record: T) {
  if (!list) return set(...path, [record])
  const { found, index } = SortedArray.search(list, record.id, byId)
  if (found) set(...path, index, reconcile(record))
  else
    set(
      ...path,
      produce((draft: T[]) => void draft.splice(index, 0, record)),
    )
}

export function removeSorted<T extends { id: string }>(set: Setter, path: Path, list: readonly T[] | undefined, id: string) {
  if (!list) return
  const { found, index } = SortedArray.search(list, id, byId)
  if (found)
    set(
      ...path,
      produce((draft: T[]) => void draft.splice(index, 1)),
    )
}

/** A deleted session leaves the list, and its own records go with it: nothing can show them again. */
function removeSession(store: DirectoryStore, set: Setter, id: string) {
  const messages = store.message[id] ?? []
  batch(() => {
    removeSorted(set, ['session'], store.session, id)
    set(
      produce((draft: DirectoryStore) => {
        for (const message of messages) delete draft.part[message.id]
        delete draft.message[id]
        delete draft.session_status[id]
        delete draft.session_diff[id]
        delete draft.todo[id]
        delete draft.permission[id]
        delete draft.question[id]
      }),
    )
  })
}

export interface DirectoryEventHooks {
  clock?: EventClock
  rebootstrap(): void
}

export function applyDirectoryEvent(
  store: DirectoryStore,
  setStore: SetStoreFunction<DirectoryStore>,
  event: ServerEvent,
  hooks: DirectoryEventHooks,
) {
  const set = setStore as unknown as Setter
  const mark = (key: string) => hooks.clock?.mark(key)
  const p = event.properties
  switch (event.type) {
    case 'server.instance.disposed':
      return hooks.rebootstrap()
    case 'session.updated': {
      mark(`session:${p.info.id}`)
      if (p.info.time?.archived) return removeSorted(set, ['session'], store.session, p.info.id)
      return upsertSorted(set, ['session'], store.session, p.info)
    }
    case 'session.deleted': {
      const id: string = p.info.id
      mark(`session:${id}`)
      return removeSession(store, set, id)
    }
    case 'session.diff':
      mark(`diff:${p.sessionID}`)
      return set('session_diff', p.sessionID, reconcile(p.diff, { key: 'file' }))
    case 'todo.updated':
      mark(`todo:${p.sessionID}`)
      return set('todo', p.sessionID, reconcile(p.todos))
    case 'session.status':
      mark(`status:${p.sessionID}`)
      return set('session_status', p.sessionID, reconcile(p.status))
    case 'message.updated':
      mark(`message:${p.info.id}`)
      return upsertSorted(set, ['message', p.info.sessionID], store.message[p.info.sessionID], p.info)
    case 'message.removed':
      mark(`message:${p.messageID}`)
      return removeSorted(set, ['message', p.sessionID], store.message[p.sessionID], p.messageID)
    case 'message.part.updated':
      mark(`part:${p.part.id}`)
      return upsertSorted(set, ['part', p.part.messageID], store.part[p.part.messageID], p.part)
    case 'message.part.removed':
      mark(`part:${p.partID}`)
      return removeSorted(set, ['part', p.messageID], store.part[p.messageID], p.partID)
    case 'vcs.branch.updated':
      mark('vcs')
      return set('vcs', (vcs: DirectoryStore['vcs']) => ({ ...(vcs ?? {}), branch: p.branch }))
    case 'permission.asked':
      mark(`permission:${p.id}`)
      return upsertSorted(set, ['permission', p.sessionID], store.permission[p.sessionID], p)
    case 'permission.replied':
      mark(`permission:${p.requestID}`)
      return removeSorted(set, ['permission', p.sessionID], store.permission[p.sessionID], p.requestID)
    case 'question.asked':
      mark(`question:${p.id}`)
      return upsertSorted(set, ['question', p.sessionID], store.question[p.sessionID], p)
    case 'question.replied':
    case 'question.rejected':
      mark(`question:${p.requestID}`)
      return removeSorted(set, ['question', p.sessionID], store.question[p.sessionID], p.requestID)
  }
}

export function applyGlobalEvent(
  store: GlobalStore,
  setStore: SetStoreFunction<GlobalStore>,
  event: ServerEvent,
  hooks: { rebootstrapAll(): void },
) {
  if (event.type === 'global.disposed') return hooks.rebootstrapAll()
  if (event.type === 'project.updated')
    return upsertSorted(setStore as unknown as Setter, ['project'], store.project, event.properties as Project)
}
