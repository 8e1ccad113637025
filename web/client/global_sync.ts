// Everything the page knows of the server's state: one global store and one store per working
// directory, loaded over HTTP and then kept current from the event stream.
import { batch } from 'solid-js'
import { createStore, reconcile, type SetStoreFunction } from 'solid-js/store'
import { failureMessage } from '../shell/format_error'
import { createEventClock, mergeSnapshot, type EventClock } from './event_clock'
import { applyDirectoryEvent, applyGlobalEvent } from './event_reducer'
import type { GlobalSDK } from './global_sdk'
import { makeServerClient } from './make_server_client'
import { lastPathSegment } from './paths'
import type { PushToast } from './platform_types'
import { sortById } from './sorted_array'
import {
  emptyPath,
  emptyProviders,
  initialDirectoryStore,
  type DirectoryStore,
  type GlobalStore,
  type Health,
  type PermissionRequest,
  type Project,
  type ProviderList,
  type QuestionRequest,
  type Session,
} from './types'
import { withRetry } from './with_retry'
import { ignoreFailure } from '../shell/ignore_failure'

export type DirectoryPair = [DirectoryStore, SetStoreFunction<DirectoryStore>]

export interface GlobalSync {
  data: GlobalStore
  set: SetStoreFunction<GlobalStore>
  ready: () => boolean
  error: () => unknown
  child(directory: string): DirectoryPair
  bootstrap(): Promise<void>
  bootstrapDirectory(directory: string): Promise<void>
  /** Records which records events touch, so that slower loads leave them alone. */
  clock(directory: string): EventClock
  project: { loadSessions(directory: string): Promise<void> }
}

const RECENT_MS = 4 * 60 * 60 * 1000

export function withoutDeprecatedModels(list: ProviderList): ProviderList {
  return {
    ...list,
    all: (list.all ?? []).map((provider) => ({
      ...provider,
      models: Object.fromEntries(Object.entries(provider.models ?? {}).filter(([, model]) => model?.status !== 'deprecated')),
    })),
  }
}

export function usableProjects(list: Project[]): Project[] {
  return sortById(list.filter((p) => p?.id && p.worktree && !p.worktree.includes('quenra-test')))
}

/** Sessions the list shows: the first `limit` by id, plus later ones active in the last four hours. */
export function recentSessions(list: Session[], limit: number, now: number): Session[] {
  const sorted = sortById(list.filter((s) => s?.id && !s.time?.archived))
  return sorted.filter((s, index) => index < limit || now - (s.time?.updated ?? s.time?.created ?? 0) < RECENT_MS)
}

export interface GlobalSyncDeps {
  sdk: GlobalSDK
  toast: PushToast
  now?: () => number
}

export function createGlobalSync({ sdk, toast, now = Date.now }: GlobalSyncDeps): GlobalSync {
  const [data, set] = createStore<GlobalStore>({
    ready: false,
    path: emptyPath(),
    project: [],
    provider: emptyProviders(),
    provider_auth: {},
  })
  const children = new Map<string, DirectoryPair>()
  const clocks = new Map<string, EventClock>()
  const clock = (directory: string) => {
    let found = clocks.get(directory)
    if (!found) clocks.set(directory, (found = createEventClock()))
    return found
  }

  function storeOf(directory: string): { pair: DirectoryPair; created: boolean } {
    const existing = children.get(directory)
    if (existing) return { pair: existing, created: false }
    const pair = createStore<DirectoryStore>(initialDirectoryStore())
    children.set(directory, pair)
    return { pair, created: true }
  }

  function child(directory: string): DirectoryPair {
    if (!directory) console.error('No directory provided')
    const { pair, created } = storeOf(directory)
    if (created && directory) void bootstrapDirectory(directory)
    return pair
  }

  async function bootstrap() {
    const client = sdk.client
    console.log('[GlobalSync] bootstrap started, url:', sdk.url)
    let health: Health | undefined
    try {
      health = (await client.global.health()).data
    } catch (failure) {
      console.log('[GlobalSync] health check failed:', failure)
    }
    if (health?.healthy !== true) {
      console.log('[GlobalSync] server not healthy:', health)
      set('error', new Error(`Could not connect to server. Is there a server running at \`${sdk.url}\`?`))
      return
    }
    console.log('[GlobalSync] health check passed')
    const loads = clock('global').begin()
    try {
      await Promise.all([
        withRetry(() => client.path.get()).then((r) => {
          set('path', r.data ?? {})
          console.log('[GlobalSync] path loaded')
        }),
        withRetry(() => client.project.list()).then((r) => {
          const projects = mergeSnapshot(
            data.project,
            usableProjects(r.data ?? []),
            (p) => p.id,
            (id) => loads.touched(`project:${id}`),
          )
          set('project', projects)
          console.log('[GlobalSync] projects loaded:', projects.length)
        }),
        withRetry(() => client.provider.list()).then((r) => {
          set('provider', withoutDeprecatedModels(r.data ?? emptyProviders()))
          console.log('[GlobalSync] provider list loaded')
        }),
        withRetry(() => client.provider.auth()).then((r) => {
          set('provider_auth', r.data ?? {})
          console.log('[GlobalSync] provider auth loaded')
        }),
      ])
      console.log('[GlobalSync] all loaded, setting ready=true')
      set('ready', true)
    } catch (failure) {
      console.log('[GlobalSync] bootstrap failed:', failure)
      set('error', failure)
    } finally {
      loads.end()
    }
  }

  async function bootstrapDirectory(directory: string) {
    if (!directory) return
    const [store, setStore] = storeOf(directory).pair
    const client = makeServerClient({ baseUrl: sdk.url, directory, throwOnError: true })
    let failed = false
    const fail = (failure: unknown) => {
      failed = true
      // Only the directory on screen may take the application down; any other directory (an old
      // project, or one named by an event after it was deleted) fails on its own.
      if (directory === data.path.directory) set('error', failure)
      else {
        console.error('[GlobalSync] directory failed to load:', directory, failure)
        setStore('error', failure)
      }
    }
    await Promise.allSettled([
      withRetry(() => client.project.current()).then((r) => setStore('project', r.data?.id ?? ''), fail),
      withRetry(() => client.provider.list()).then((r) => setStore('provider', withoutDeprecatedModels(r.data ?? emptyProviders())), fail),
      withRetry(() => client.app.agents()).then((r) => setStore('agent', r.data ?? []), fail),
      withRetry(() => client.config.get()).then((r) => setStore('config', r.data ?? {}), fail),
    ])
    // A reload that loads cleanly lifts an earlier failure, so the directory's events count again.
    if (!failed && store.error !== undefined) setStore('error', undefined)
    if (store.status !== 'complete') setStore('status', 'partial')

    const loads = clock(directory).begin()
    const phase2 = Promise.all([
      client.path.get().then((r) => setStore('path', r.data ?? {})),
      client.command.list().then((r) => setStore('command', r.data ?? [])),
      client.session.status().then((r) => {
        batch(() => {
          for (const [id, status] of Object.entries(r.data ?? {}))
            if (!loads.touched(`status:${id}`)) setStore('session_status', id, reconcile(status))
        })
      }),
      loadSessionsNow(directory),
      client.mcp.status().then((r) => setStore('mcp', r.data ?? {})),
      client.lsp.status().then((r) => setStore('lsp', r.data ?? [])),
      client.vcs.get().then((r) => {
        const branch = store.vcs?.branch
        setStore('vcs', loads.touched('vcs') ? { ...(r.data ?? {}), branch } : (r.data ?? {}))
      }),
      client.permission.list().then((r) =>
        groupPending(
          store.permission,
          (sessionID, list) => setStore('permission', sessionID, reconcile(list)),
          r.data ?? [],
          (id) => loads.touched(`permission:${id}`),
        ),
      ),
      client.question.list().then((r) =>
        groupPending(
          store.question,
          (sessionID, list) => setStore('question', sessionID, reconcile(list)),
          r.data ?? [],
          (id) => loads.touched(`question:${id}`),
        ),
      ),
    ])
    try {
      await phase2
      setStore('status', 'complete')
    } catch {
      // A failed second-phase load leaves the store "partial"; nothing is shown.
    } finally {
      loads.end()
    }
  }

  /** `pending` is the store's map of one kind, `write` replaces one session's list in it. */
  function groupPending<R extends PermissionRequest | QuestionRequest>(
    pending: Record<string, R[]>,
    write: (sessionID: string, list: R[]) => void,
    list: R[],
    touched: (id: string) => boolean,
  ) {
    const groups = new Map<string, R[]>()
    for (const request of list) {
      if (!request?.id || !request.sessionID) continue
      const group = groups.get(request.sessionID) ?? []
      group.push(request)
      groups.set(request.sessionID, group)
    }
    batch(() => {
      for (const sessionID of Object.keys(pending)) if (!groups.has(sessionID)) groups.set(sessionID, [])
      for (const [sessionID, group] of groups) {
        const merged = mergeSnapshot(pending[sessionID], group, (r) => r.id, touched)
        write(sessionID, merged)
      }
    })
  }

  async function loadSessionsNow(directory: string) {
    const [store, setStore] = child(directory)
    const loads = clock(directory).begin()
    try {
      const answer = await sdk.client.session.list({ directory })
      const list = recentSessions(answer.data ?? [], store.limit, now())
      const merged = mergeSnapshot(
        store.session,
        list,
        (s) => s.id,
        (id) => loads.touched(`session:${id}`),
      )
      setStore('session', reconcile(merged))
    } catch (failure) {
      console.error('Failed to load sessions', failure)
      toast({
        title: `Failed to load sessions for ${lastPathSegment(directory)}`,
        description: failureMessage(failure),
        variant: 'error',
      })
      throw failure
    } finally {
      loads.end()
    }
  }

  sdk.event.listen(({ name, details }) => {
    if (name === 'global') {
      if (details.type === 'project.updated') clock('global').mark(`project:${details.properties?.id}`)
      return applyGlobalEvent(data, set, details, {
        rebootstrapAll() {
          void bootstrap()
          for (const directory of children.keys()) if (directory) void bootstrapDirectory(directory)
        },
      })
    }
    const existing = children.get(name)
    // A directory that failed to load hears only the call to load it again.
    if (existing?.[0].error !== undefined && details.type !== 'server.instance.disposed') {
      console.warn('[GlobalSync] Dropped an event for a directory that could not be loaded:', name, details.type)
      return
    }
    const [store, setStore] = child(name)
    applyDirectoryEvent(store, setStore, details, { clock: clock(name), rebootstrap: () => void bootstrapDirectory(name) })
  })

  return {
    data,
    set,
    ready: () => data.ready,
    error: () => data.error,
    child,
    bootstrap,
    bootstrapDirectory,
    clock,
    project: {
      loadSessions(directory) {
        loadSessionsNow(directory).catch(ignoreFailure)
        return Promise.resolve()
      },
    },
  }
}
