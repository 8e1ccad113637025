// The views of one working directory: its client and event bus (SDK), and its synchronized store
// with the loads that fill it one session at a time (Sync).
import { batch } from 'solid-js'
import { produce, reconcile, type SetStoreFunction } from 'solid-js/store'
import { createBus, type Bus } from './event_bus'
import { mergeSnapshot } from './event_clock'
import type { GlobalSDK } from './global_sdk'
import type { GlobalSync } from './global_sync'
import { makeServerClient, type ServerClientOptions } from './make_server_client'
import type { QuenraClient } from './quenra_client'
import { SortedArray, sortById } from './sorted_array'
import type { DirectoryStore, Message, Part, ServerEvent } from './types'
import { withRetry } from './with_retry'

export interface SDK {
  directory: string
  url: string
  client: QuenraClient
  /** A client of another working directory on the same server, such as a worktree made for a new session. */
  clientFor(directory: string): QuenraClient
  event: Bus<ServerEvent>
}

/** Must run under a reactive owner: its subscription to the global bus ends with it. */
export function createSDK(globalSDK: GlobalSDK, platform: Pick<ServerClientOptions, 'fetch'>, directory: string): SDK {
  const bus = createBus<ServerEvent>()
  globalSDK.event.on(directory, (event) => bus.emit(event.type, event))
  const clientFor = (of: string) => makeServerClient({ baseUrl: globalSDK.url, fetch: platform.fetch, directory: of, throwOnError: true })
  return {
    directory,
    url: globalSDK.url,
    client: clientFor(directory),
    clientFor,
    event: bus,
  }
}

const byId = (record: { id: string }) => record.id

export function absolutePath(directory: string, path: string): string {
  return `${directory}/${path}`.replace('//', '/')
}

/** A message the page shows before the server has it; the server's echo later takes its place by id. */
export function insertOptimisticMessage(setStore: SetStoreFunction<DirectoryStore>, message: Message, parts: Part[]) {
  setStore(
    produce((draft) => {
      const list = draft.message[message.sessionID]
      if (!list) draft.message[message.sessionID] = [message]
      else list.splice(SortedArray.search(list, message.id, byId).index, 0, message)
      draft.part[message.id] = sortById(parts.filter((p) => p?.id))
    }),
  )
}

export function removeOptimisticMessage(setStore: SetStoreFunction<DirectoryStore>, sessionID: string, messageID: string) {
  setStore(
    produce((draft) => {
      const list = draft.message[sessionID]
      const { found, index } = list ? SortedArray.search(list, messageID, byId) : { found: false, index: 0 }
      if (found) list!.splice(index, 1)
      delete draft.part[messageID]
    }),
  )
}

export function createSync(globalSync: GlobalSync, sdk: SDK, now: () => number = Date.now) {
  const [store, setStore] = globalSync.child(sdk.directory)
  const client = sdk.client

  async function sync(sessionID: string) {
    const loads = globalSync.clock(sdk.directory).begin()
    try {
      const [session, messages, todo, diff] = await Promise.all([
        withRetry(() => client.session.get({ sessionID })),
        withRetry(() => client.session.messages({ sessionID, limit: 1000 })),
        withRetry(() => client.session.todo({ sessionID })),
        withRetry(() => client.session.diff({ sessionID })),
      ])
      const answered = messages.data ?? []
      batch(() => {
        const info = session.data
        if (info?.id && !loads.touched(`session:${info.id}`)) {
          const { found, index } = SortedArray.search(store.session, info.id, byId)
          if (found) setStore('session', index, reconcile(info))
          else
            setStore(
              'session',
              produce((list) => void list.splice(index, 0, info)),
            )
        }
        if (!loads.touched(`todo:${sessionID}`)) setStore('todo', sessionID, reconcile(todo.data ?? []))
        const infos = sortById(answered.map((m) => m.info).filter((m) => m?.id))
        const kept = mergeSnapshot(store.message[sessionID], infos, byId, (id) => loads.touched(`message:${id}`))
        setStore('message', sessionID, reconcile(kept))
        for (const message of answered) {
          if (!message.info?.id) continue
          const parts = sortById((message.parts ?? []).filter((p) => p?.id))
          const merged = mergeSnapshot(store.part[message.info.id], parts, byId, (id) => loads.touched(`part:${id}`))
          setStore('part', message.info.id, reconcile(merged))
        }
        if (!loads.touched(`diff:${sessionID}`)) setStore('session_diff', sessionID, reconcile(diff.data ?? [], { key: 'file' }))
      })
    } finally {
      loads.end()
    }
  }

  return {
    data: store,
    set: setStore,
    status: () => store.status,
    ready: () => store.status !== 'loading',
    project: () => {
      const { found, index } = SortedArray.search(globalSync.data.project, store.project, byId)
      return found ? globalSync.data.project[index] : undefined
    },
    directory: () => store.path.directory,
    absolute: (path: string) => absolutePath(store.path.directory, path),
    session: {
      get(sessionID: string) {
        const { found, index } = SortedArray.search(store.session, sessionID, byId)
        return found ? store.session[index] : undefined
      },
      sync,
      addOptimisticMessage(sessionID: string, messageID: string, agent: string, model: unknown, parts: Part[]) {
        const message = { id: messageID, sessionID, role: 'user', time: { created: now() }, agent, model } as Message
        insertOptimisticMessage(setStore, message, parts)
      },
      async fetch(count = 10) {
        setStore('limit', (limit) => limit + count)
        const answer = await client.session.list()
        // Archived sessions were taken out of the list on purpose; "load more" must not bring them back.
        const list = sortById((answer.data ?? []).filter((s) => s?.id && !s.time?.archived)).slice(0, store.limit)
        setStore('session', reconcile(list))
      },
      more: () => store.session.length >= store.limit,
      async archive(sessionID: string) {
        await client.session.update({ sessionID, time: { archived: now() } })
        const { found, index } = SortedArray.search(store.session, sessionID, byId)
        if (found)
          setStore(
            'session',
            produce((list) => void list.splice(index, 1)),
          )
      },
    },
  }
}

export type Sync = ReturnType<typeof createSync>
