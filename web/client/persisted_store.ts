// Page state that outlives a run: each store is one JSON text under one key of a store file, loaded
// once (moving a value found under an older key), merged over the store's defaults, and written
// whole after every change.
import { makePersisted } from '@solid-primitives/storage'
import { batch, createSignal, type Accessor } from 'solid-js'
import { reconcile, type SetStoreFunction } from 'solid-js/store'
import { usePlatform } from '../shell/platform'
import type { ClientPlatform, StorageAdapter } from './platform_types'
import { encodeBase64Url, fnv1aHash } from './text_codecs'

export interface StoreTarget {
  storage?: string
  key: string
  legacy?: string[]
  migrate?: (value: unknown) => unknown
  /** An earlier name of the store file, read once when the key is absent from `storage`. */
  formerStorage?: string
}

const GLOBAL_FILE = 'quenra.global.dat'
const DEFAULT_FILE = 'default.dat'

/**
 * Store file of a working directory. The 12-character prefix is base64url-encoded so that no
 * directory can put "/" or ".." into the name and so reach outside the store folder.
 */
export function workspaceStoreFile(directory: string): string {
  if (!directory) return 'quenra.workspace.workspace.0.dat'
  return `quenra.workspace.${encodeBase64Url(directory.slice(0, 12))}.${fnv1aHash(directory)}.dat`
}

/** The name earlier versions used, with the raw prefix; read once so nothing stored there is lost. */
function formerWorkspaceStoreFile(directory: string): string | undefined {
  if (!directory) return undefined
  return `quenra.workspace.${directory.slice(0, 12)}.${fnv1aHash(directory)}.dat`
}

function workspaceTarget(directory: string, key: string, legacy?: string[]): StoreTarget {
  const former = formerWorkspaceStoreFile(directory)
  return { storage: workspaceStoreFile(directory), key, legacy, ...(former ? { formerStorage: former } : {}) }
}

export const StoreKey = {
  global: (key: string, legacy?: string[]): StoreTarget => ({ storage: GLOBAL_FILE, key, legacy }),
  workspace: (directory: string, name: string, legacy?: string[]) => workspaceTarget(directory, `workspace:${name}`, legacy),
  session: (directory: string, sessionID: string, name: string, legacy?: string[]) =>
    workspaceTarget(directory, `session:${sessionID}:${name}`, legacy),
  scoped: (directory: string, sessionID: string | undefined, name: string, legacy?: string[]) =>
    sessionID ? StoreKey.session(directory, sessionID, name, legacy) : StoreKey.workspace(directory, name, legacy),
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** Merges a stored value over the defaults: objects member by member, lists and scalars whole. */
export function mergeOverDefaults(defaults: unknown, value: unknown): unknown {
  if (value === undefined) return defaults
  if (value === null) return null
  if (Array.isArray(defaults)) return Array.isArray(value) ? value : defaults
  if (isPlainObject(defaults)) {
    if (!isPlainObject(value)) return defaults
    const result: Record<string, unknown> = { ...defaults }
    for (const [name, member] of Object.entries(value)) {
      result[name] = name in defaults ? mergeOverDefaults(defaults[name], member) : member
    }
    return result
  }
  return value
}

interface Adapters {
  target: StorageAdapter
  legacy: StorageAdapter
  former?: StorageAdapter
}

/** The normalised text of a stored text: migrated and merged over the defaults; unparseable text as it is. */
export function normaliseStored(target: StoreTarget, defaults: unknown, text: string): string {
  let parsed: unknown
  try {
    parsed = JSON.parse(text)
  } catch {
    return text
  }
  if (target.migrate) parsed = target.migrate(parsed)
  return JSON.stringify(mergeOverDefaults(defaults, parsed))
}

/** Reads the key, moving a value from an earlier file name or legacy key, and normalises it. */
export async function loadPersisted(
  target: StoreTarget,
  defaults: unknown,
  adapters: Adapters,
  // False once the store's own setter has written: its text is newer than anything loaded here.
  mayWrite: () => boolean = () => true,
): Promise<string | null> {
  const write = async (text: string) => {
    if (mayWrite()) await adapters.target.setItem(target.key, text)
  }
  const settle = async (text: string) => {
    const normalised = normaliseStored(target, defaults, text)
    if (normalised !== text) await write(normalised)
    return normalised
  }

  const found = await adapters.target.getItem(target.key)
  if (found !== null) return settle(found)

  if (adapters.former) {
    const moved = await adapters.former.getItem(target.key)
    if (moved !== null) {
      // Only copied: writing to the former file would write under the unsafe name again.
      await write(moved)
      return settle(moved)
    }
  }

  for (const key of target.legacy ?? []) {
    const text = await adapters.legacy.getItem(key)
    if (text === null) continue
    await write(text)
    await adapters.legacy.removeItem(key)
    return settle(text)
  }
  return null
}

/** The same load over the page's local storage, which answers at once. */
function loadFromLocalStorage(target: StoreTarget, defaults: unknown): string | null {
  const name = localName(target)
  const settle = (text: string) => {
    const normalised = normaliseStored(target, defaults, text)
    if (normalised !== text) localStorage.setItem(name, normalised)
    return normalised
  }
  const found = localStorage.getItem(name)
  if (found !== null) return settle(found)
  for (const key of target.legacy ?? []) {
    const text = localStorage.getItem(key)
    if (text === null) continue
    localStorage.setItem(name, text)
    localStorage.removeItem(key)
    return settle(text)
  }
  return null
}

function localName(target: StoreTarget): string {
  return target.storage ? `${target.storage}:${target.key}` : target.key
}

function toTarget(target: StoreTarget | string): StoreTarget {
  return typeof target === 'string' ? { key: target } : target
}

export type PersistedStore<T> = [
  store: T,
  setStore: SetStoreFunction<T>,
  load: Promise<string | null> | string | null,
  /** True once the stored value is in the store (or it was found to hold none). */
  ready: Accessor<boolean>,
]

/** Outside a component, pass the platform; inside one it is the page's. */
export function createPersistedStore<T extends object>(
  descriptor: StoreTarget | string,
  pair: [T, SetStoreFunction<T>],
  platform: ClientPlatform = usePlatform(),
): PersistedStore<T> {
  const target = toTarget(descriptor)
  const defaults = JSON.parse(JSON.stringify(pair[0]))
  const [ready, setReady] = createSignal(false)

  if (platform.platform === 'desktop' && platform.storage) {
    const adapters: Adapters = {
      target: platform.storage(target.storage ?? DEFAULT_FILE),
      legacy: platform.storage(DEFAULT_FILE),
      former: target.formerStorage ? platform.storage(target.formerStorage) : undefined,
    }
    let written = false
    // The loaded value is laid into the store here rather than by the persistence helper, so that
    // it lands in the same batch as `ready`: whoever sees `ready` sees the stored value.
    const load = loadPersisted(target, defaults, adapters, () => !written)
      .catch((error) => {
        console.error(`[Store] Could not load ${target.key}:`, error)
        return null
      })
      .then((text) => {
        batch(() => {
          if (!written && text) applyLoaded(pair[1], text)
          setReady(true)
        })
        return text
      })
    const storage = {
      getItem: () => null,
      setItem: (key: string, value: string) => {
        written = true
        void adapters.target.setItem(key, value)
      },
      removeItem: (key: string) => void adapters.target.removeItem(key),
    }
    const persisted = makePersisted(pair as never, { name: target.key, storage: storage as never })
    return [persisted[0] as T, persisted[1] as SetStoreFunction<T>, load, ready]
  }

  // Without file storage: the page's local storage, the file name as a key prefix.
  const text = loadFromLocalStorage(target, defaults)
  const storage = {
    getItem: () => text,
    setItem: (_key: string, value: string) => localStorage.setItem(localName(target), value),
    removeItem: () => localStorage.removeItem(localName(target)),
  }
  const persisted = makePersisted(pair as never, { name: target.key, storage: storage as never })
  setReady(true)
  return [persisted[0] as T, persisted[1] as SetStoreFunction<T>, text, ready]
}

/** Reconciles the store to a loaded text: list records matched by `id`; unparseable text changes nothing. */
function applyLoaded<T>(set: SetStoreFunction<T>, text: string) {
  try {
    set(reconcile(JSON.parse(text)) as never)
  } catch {
    // The text stays stored as it is until the first change replaces it.
  }
}

export function removePersistedKey(descriptor: StoreTarget | string, platform: ClientPlatform = usePlatform()): Promise<void> | void {
  const target = toTarget(descriptor)
  if (platform.platform === 'desktop' && platform.storage) {
    return platform.storage(target.storage ?? DEFAULT_FILE).removeItem(target.key)
  }
  localStorage.removeItem(localName(target))
}
