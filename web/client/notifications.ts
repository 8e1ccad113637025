// Tells the user when the agent finished a turn or a session failed: a sound, a system
// notification leading back to the session, and a persisted record per session and directory.
import { createEffect, on } from 'solid-js'
import { createStore, produce } from 'solid-js/store'
import type { GlobalSDK } from './global_sdk'
import type { GlobalSync } from './global_sync'
import { createPersistedStore, StoreKey } from './persisted_store'
import type { ClientPlatform } from './platform_types'
import { SortedArray } from './sorted_array'

export interface NotificationRecord {
  directory: string
  time: number
  viewed: boolean
  type: 'turn-complete' | 'error'
  session: string
  error?: unknown
}

/** What notifications read of the settings and sounds. */
export interface NotificationSettings {
  notifications: { agent(): boolean; errors(): boolean }
  sounds: { agent(): string; errors(): string }
  soundSource(id: string): string | undefined
  playSound(source: string | undefined): unknown
}

const KEEP_MS = 30 * 24 * 60 * 60 * 1000
const KEEP_COUNT = 500

export function pruneNotifications(list: NotificationRecord[], now: number): NotificationRecord[] {
  const fresh = list.filter((record) => record.time >= now - KEEP_MS)
  return fresh.length > KEEP_COUNT ? fresh.slice(fresh.length - KEEP_COUNT) : fresh
}

export function createNotifications(
  globalSDK: GlobalSDK,
  globalSync: GlobalSync,
  platform: ClientPlatform,
  settings: NotificationSettings,
  now: () => number = Date.now,
) {
  const [store, setStore, , ready] = createPersistedStore(
    StoreKey.global('notification', ['notification.v1']),
    createStore<{ list: NotificationRecord[] }>({ list: [] }),
    platform,
  )

  createEffect(
    on(
      ready,
      (isReady) => {
        if (isReady) setStore('list', pruneNotifications([...store.list], now()))
      },
      { defer: false },
    ),
  )

  const add = (record: NotificationRecord) => setStore('list', (list) => pruneNotifications([...list, record], now()))

  function findSession(directory: string, sessionID: string) {
    const [child] = globalSync.child(directory)
    const { found, index } = SortedArray.search(child.session, sessionID, (s) => s.id)
    return found ? child.session[index] : undefined
  }

  globalSDK.event.listen(({ name, details }) => {
    const p = details.properties ?? {}
    if (details.type === 'session.idle') {
      const session = findSession(name, p.sessionID)
      if (session?.parentID) return
      const on = settings.notifications.agent()
      if (on) settings.playSound(settings.soundSource(settings.sounds.agent()))
      add({ directory: name, time: now(), viewed: false, type: 'turn-complete', session: p.sessionID })
      if (on) void platform.notify('Response ready', session?.title || p.sessionID, `/session/${p.sessionID}`)
    } else if (details.type === 'session.error') {
      const sessionID: string | undefined = p.sessionID
      const session = sessionID ? findSession(name, sessionID) : undefined
      if (session?.parentID) return
      const on = settings.notifications.errors()
      if (on) settings.playSound(settings.soundSource(settings.sounds.errors()))
      add({
        directory: name,
        time: now(),
        viewed: false,
        type: 'error',
        session: sessionID ?? 'global',
        ...('error' in p ? { error: p.error } : {}),
      })
      if (on) {
        const body = session?.title || (typeof p.error === 'string' ? p.error : 'An error occurred')
        void platform.notify('Session error', body, sessionID ? `/session/${sessionID}` : '/session')
      }
    }
  })

  const markViewed = (match: (record: NotificationRecord) => boolean) =>
    setStore(
      'list',
      produce((list) => {
        for (const record of list) if (match(record)) record.viewed = true
      }),
    )

  return {
    ready,
    session: {
      all: (sessionID: string) => store.list.filter((r) => r.session === sessionID),
      unseen: (sessionID: string) => store.list.filter((r) => r.session === sessionID && !r.viewed),
      markViewed: (sessionID: string) => markViewed((r) => r.session === sessionID),
    },
    project: {
      all: (directory: string) => store.list.filter((r) => r.directory === directory),
      unseen: (directory: string) => store.list.filter((r) => r.directory === directory && !r.viewed),
      markViewed: (directory: string) => markViewed((r) => r.directory === directory),
    },
  }
}

export type Notifications = ReturnType<typeof createNotifications>
