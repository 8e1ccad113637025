// The terminal tabs of the working directory or session: which server terminals they show, their
// titles, the active one, and what the terminal pane saved of each screen. Persisted, so a screen
// comes back when the pane is rebuilt or the app restarts.
import { useParams } from '@solidjs/router'
import { batch } from 'solid-js'
import { createStore, produce } from 'solid-js/store'
import { useSDK } from '../client/contexts'
import { createPersistedStore, StoreKey } from '../client/persisted_store'
import type { QuenraClient } from '../client/quenra_client'
import type { Pty } from '../client/types'
import { defineContext } from '../shell/define_context'
import { pushToast } from '../shell/toast'
import { failureMessage } from '../shell/format_error'

export interface TerminalTab {
  id: string
  title: string
  buffer?: string
  rows?: number
  cols?: number
  scrollY?: number
  [member: string]: unknown
}

interface TerminalStore {
  all: TerminalTab[]
  active?: string
}

export interface TerminalOptions {
  /** Shown when the server refused to remove a terminal; the tab is kept in that case. */
  onCloseRefused?: (tab: TerminalTab, message: string) => void
}

/** Where an earlier version kept the tabs: directory + "/terminal" (+ "/" + session id) + ".v1". */
export function legacyTerminalKey(directory: string, sessionID?: string): string {
  return `${directory}/terminal${sessionID ? `/${sessionID}` : ''}.v1`
}

type PtyClient = Pick<QuenraClient, 'pty'>

/** How many new server terminals a tab whose socket keeps failing gets in a row. */
export const MAX_CONNECT_CLONES = 3

export function createTerminal(
  client: PtyClient,
  directory: string,
  sessionID: string | undefined,
  options: TerminalOptions = {},
  platform?: Parameters<typeof createPersistedStore>[2],
) {
  const [store, setStore, , ready] = createPersistedStore(
    StoreKey.scoped(directory, sessionID, 'terminal', [legacyTerminalKey(directory, sessionID)]),
    createStore<TerminalStore>({ all: [], active: undefined }),
    platform,
  )
  const indexOf = (id: string) => store.all.findIndex((tab) => tab.id === id)

  /** Resolves when the server terminal is gone (also when the server no longer knew it); rejects otherwise. */
  async function removeOnServer(id: string): Promise<void> {
    const answer = await client.pty.remove({ ptyID: id }, { throwOnError: false })
    if (answer.error === undefined || answer.response?.status === 404) return
    throw answer.error
  }

  // Connection health per tab id, for this run only.
  const [links, setLinks] = createStore<{ failures: Record<string, number>; unreachable: Record<string, boolean> }>({
    failures: {},
    unreachable: {},
  })

  /** A new server terminal in the tab's place; resolves with its id, or nothing when none was made. */
  async function clone(id: string): Promise<string | undefined> {
    const index = indexOf(id)
    if (index < 0) return undefined
    let fresh: Pty | undefined
    try {
      const answer = await client.pty.create({ title: store.all[index].title })
      fresh = answer.data
    } catch (error) {
      console.error('Failed to clone terminal', error)
      return undefined
    }
    if (!fresh || typeof fresh.id !== 'string') return undefined
    const newID = fresh.id
    // The tab may have moved while the server answered.
    const at = indexOf(id)
    if (at < 0) return undefined
    batch(() => {
      setStore('all', at, (old) => ({ ...old, ...fresh }) as TerminalTab)
      if (store.active === id) setStore('active', newID)
    })
    // The old terminal is gone from view: leaving it running would keep its shell alive until the
    // server stops.
    removeOnServer(id).catch((error) => console.error('Failed to close terminal', error))
    return newID
  }

  return {
    ready,
    all: () => store.all,
    active: () => store.active,

    async new() {
      try {
        const answer = await client.pty.create({ title: `Terminal ${store.all.length + 1}` })
        const pty = answer.data
        if (!pty?.id) return
        const tab: TerminalTab = { id: pty.id, title: pty.title || 'Terminal' }
        batch(() => {
          setStore(
            'all',
            produce((all) => void all.push(tab)),
          )
          setStore('active', tab.id)
        })
      } catch (error) {
        console.error('Failed to create terminal', error)
      }
    },

    async update(tab: Partial<TerminalTab> & { id: string }) {
      setStore(
        'all',
        (t) => t.id === tab.id,
        (old) => ({ ...old, ...tab }),
      )
      const size = tab.rows && tab.cols ? { rows: tab.rows, cols: tab.cols } : undefined
      try {
        await client.pty.update({ ptyID: tab.id, ...(tab.title !== undefined ? { title: tab.title } : {}), ...(size ? { size } : {}) })
      } catch (error) {
        console.error('Failed to update terminal', error)
      }
    },

    clone,

    /**
     * The tab's socket failed: a new server terminal takes its place, at most three times in a row;
     * after that the tab is left unreachable until the user retries, so a terminal that can never
     * connect does not spawn shell after shell.
     */
    async connectFailed(id: string) {
      const count = links.failures[id] ?? 0
      if (count >= MAX_CONNECT_CLONES) return setLinks('unreachable', id, true)
      const fresh = await clone(id)
      if (fresh) setLinks('failures', fresh, count + 1)
    },
    /** The tab's socket opened: its run of failures is over. */
    connected(id: string) {
      if (links.failures[id]) setLinks('failures', id, 0)
    },
    unreachable: (id: string) => links.unreachable[id] === true,
    /**
     * The user asks to try again: a new server terminal takes the tab's place, and its pane connects
     * afresh. The old id stays unreachable, so no pane tries it meanwhile; when no terminal can be
     * made, the tab keeps offering the retry.
     */
    async retry(id: string) {
      await clone(id)
    },

    open(id: string) {
      setStore('active', id)
    },

    async close(id: string) {
      const index = indexOf(id)
      if (index < 0) return
      const tab = { ...store.all[index] }
      const wasActive = store.active === id
      const neighbour = (all: TerminalTab[]) => (index > 0 ? all[index - 1]?.id : all[0]?.id)
      batch(() => {
        setStore('all', (all) => all.filter((t) => t.id !== id))
        if (wasActive) setStore('active', neighbour(store.all))
      })
      try {
        await removeOnServer(id)
      } catch (error) {
        console.error('Failed to close terminal', error)
        // The shell still runs on the server: the tab comes back so it can be closed again.
        batch(() => {
          setStore(
            'all',
            produce((all) => void all.splice(Math.min(index, all.length), 0, tab)),
          )
          if (wasActive) setStore('active', id)
        })
        options.onCloseRefused?.(tab, failureMessage(error))
      }
    },

    move(id: string, to: number) {
      const index = indexOf(id)
      if (index < 0) return
      setStore(
        'all',
        produce((all) => {
          const [tab] = all.splice(index, 1)
          all.splice(to, 0, tab)
        }),
      )
    },
  }
}

export type Terminal = ReturnType<typeof createTerminal>

const TerminalContext = defineContext({
  name: 'Terminal',
  init: () => {
    const sdk = useSDK()
    return createTerminal(sdk.client, sdk.directory, useParams<{ id?: string }>().id, {
      onCloseRefused: (tab, message) =>
        pushToast({ variant: 'error', title: 'Failed to close terminal', description: `${tab.title} is still running: ${message}` }),
    })
  },
})

export const TerminalProvider = TerminalContext.provider
export const useTerminal = TerminalContext.use
