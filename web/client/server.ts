// Which local agent server the page talks to: the active URL, the persisted list of further servers
// with their open projects, and a health probe of the active server.
import { batch, createEffect, createSignal, on, onCleanup } from 'solid-js'
import { createStore, produce } from 'solid-js/store'
import { makeServerClient, type ServerClientOptions } from './make_server_client'
import { createPersistedStore, StoreKey } from './persisted_store'
import type { ClientPlatform } from './platform_types'

export interface ProjectEntry {
  worktree: string
  expanded: boolean
}

export interface ServerValue {
  list: string[]
  projects: Record<string, ProjectEntry[]>
}

export const HEALTH_INTERVAL_MS = 10_000
export const HEALTH_TIMEOUT_MS = 3_000

export function normalizeServerUrl(text: string): string | undefined {
  const trimmed = text.trim()
  if (!trimmed) return undefined
  const withScheme = /^https?:\/\//.test(trimmed) ? trimmed : `http://${trimmed}`
  return withScheme.replace(/\/+$/, '')
}

export function serverKey(url: string): string {
  if (!url) return ''
  const host = url.replace(/^https?:\/\//, '').split(':')[0]
  return host === 'localhost' || host === '127.0.0.1' ? 'local' : url
}

export function serverDisplayName(url: string): string {
  return url
    .replace(/^https?:\/\//, '')
    .replace(/\/+$/, '')
    .split('/')[0]
}

/** One probe: healthy only when the answer says so within the time limit; every failure is false. */
export async function probeHealth(
  url: string,
  platform: Pick<ServerClientOptions, 'fetch'>,
  timeoutMs = HEALTH_TIMEOUT_MS,
): Promise<boolean> {
  const controller = new AbortController()
  const timer = setTimeout(() => controller.abort(), timeoutMs)
  try {
    const client = makeServerClient({ baseUrl: url, fetch: platform.fetch, signal: controller.signal })
    const answer = await Promise.race([
      client.global.health(),
      new Promise<never>((_, reject) => controller.signal.addEventListener('abort', () => reject(new Error('timed out')))),
    ])
    return answer.data?.healthy === true
  } catch {
    return false
  } finally {
    clearTimeout(timer)
  }
}

export function createServer(defaultUrl: string, platform: ClientPlatform) {
  const [store, setStore, , loaded] = createPersistedStore(
    StoreKey.global('server', ['server.v3']),
    createStore<ServerValue>({ list: [], projects: {} }),
    platform,
  )
  const [active, setActive] = createSignal('')
  const [healthy, setHealthy] = createSignal<boolean | undefined>(undefined)
  const normalizedDefault = () => normalizeServerUrl(defaultUrl) ?? ''

  createEffect(() => {
    if (loaded() && !active()) setActive(normalizedDefault())
  })

  createEffect(
    on(active, (url) => {
      if (!url) return
      setHealthy(undefined)
      let inFlight = false
      let live = true
      const probe = async () => {
        if (inFlight) return
        inFlight = true
        const result = await probeHealth(url, platform)
        inFlight = false
        if (live && active() === url) setHealthy(result)
      }
      void probe()
      const timer = setInterval(probe, HEALTH_INTERVAL_MS)
      onCleanup(() => {
        live = false
        clearInterval(timer)
      })
    }),
  )

  const key = () => serverKey(active())
  const entries = () => store.projects[key()] ?? []
  const editProjects = (change: (list: ProjectEntry[]) => void) => {
    const k = key()
    if (!k) return
    setStore(
      'projects',
      produce((projects: Record<string, ProjectEntry[]>) => {
        projects[k] ??= []
        change(projects[k])
      }),
    )
  }

  return {
    ready: () => loaded() && active() !== '',
    healthy,
    isLocal: () => key() === 'local',
    get url() {
      return active()
    },
    get name() {
      return serverDisplayName(active())
    },
    get list() {
      return store.list
    },
    setActive(url: string) {
      const normalized = normalizeServerUrl(url)
      if (normalized) setActive(normalized)
    },
    add(url: string) {
      const normalized = normalizeServerUrl(url)
      if (!normalized) return
      if (normalized === normalizedDefault()) return void setActive(normalized)
      batch(() => {
        if (!store.list.includes(normalized)) setStore('list', (list) => [...list, normalized])
        setActive(normalized)
      })
    },
    remove(url: string) {
      const normalized = normalizeServerUrl(url)
      if (!normalized) return
      batch(() => {
        const rest = store.list.filter((entry) => entry !== normalized)
        setStore('list', rest)
        if (active() === normalized) setActive(rest[0] ?? normalizedDefault())
      })
    },
    projects: {
      list: entries,
      open(worktree: string) {
        if (entries().some((e) => e.worktree === worktree)) return
        editProjects((list) => void list.unshift({ worktree, expanded: true }))
      },
      close(worktree: string) {
        editProjects((list) => {
          const index = list.findIndex((e) => e.worktree === worktree)
          if (index >= 0) list.splice(index, 1)
        })
      },
      expand: (worktree: string) => setExpanded(worktree, true),
      collapse: (worktree: string) => setExpanded(worktree, false),
      move(worktree: string, index: number) {
        const from = entries().findIndex((e) => e.worktree === worktree)
        if (from < 0 || from === index) return
        editProjects((list) => {
          const [entry] = list.splice(from, 1)
          list.splice(index, 0, entry)
        })
      },
    },
  }

  function setExpanded(worktree: string, expanded: boolean) {
    if (!entries().some((e) => e.worktree === worktree)) return
    editProjects((list) => {
      const entry = list.find((e) => e.worktree === worktree)
      if (entry) entry.expanded = expanded
    })
  }
}

export type Server = ReturnType<typeof createServer>
