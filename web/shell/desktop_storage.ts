// Persisted key-value files through the store service, answered from the newest value set in the
// page and written behind a 250 ms window.
import type { StoreHandle } from './desktop_services'

export const WRITE_BEHIND_MS = 250

export interface StorageAdapter {
  getItem(key: string): Promise<string | null>
  setItem(key: string, value: string): Promise<void>
  removeItem(key: string): Promise<void>
  clear(): Promise<void>
  key(index: number): Promise<string | undefined>
  getLength(): Promise<number>
  readonly length: Promise<number>
  flush(): Promise<void>
}

const REMOVED = Symbol('removed')
type Change = string | typeof REMOVED

export function memoryStore(): StoreHandle {
  const entries = new Map<string, unknown>()
  return {
    get: async (key) => entries.get(key),
    set: async (key, value) => void entries.set(key, value),
    delete: async (key) => entries.delete(key),
    clear: async () => entries.clear(),
    keys: async () => [...entries.keys()],
    length: async () => entries.size,
  }
}

export interface StorageFactory {
  storage(name?: string): StorageAdapter
  /** Writes every file's unwritten changes now (page hide, restart, update install). */
  flushAll(): Promise<void>
}

export function createStorageFactory(load: (name: string) => Promise<StoreHandle>): StorageFactory {
  const adapters = new Map<string, StorageAdapter>()
  const handles = new Map<string, Promise<StoreHandle>>()
  const memory = new Map<string, StoreHandle>()

  function handleFor(name: string): Promise<StoreHandle> {
    let handle = handles.get(name)
    if (!handle) {
      // A file the service cannot load lives in memory for the rest of the page's life.
      handle = load(name).catch(() => {
        let store = memory.get(name)
        if (!store) memory.set(name, (store = memoryStore()))
        return store
      })
      handles.set(name, handle)
    }
    return handle
  }

  function createAdapter(name: string): StorageAdapter {
    const pending = new Map<string, Change>()
    const inFlight = new Map<string, Change>()
    let timer: ReturnType<typeof setTimeout> | undefined
    let running: Promise<void> | undefined

    const answer = (change: Change) => (change === REMOVED ? null : change)

    async function write(store: StoreHandle, key: string, change: Change) {
      try {
        if (change === REMOVED) await store.delete(key)
        else await store.set(key, change)
      } catch {
        // a failed write drops the entry; store failures never reach callers
      } finally {
        if (inFlight.get(key) === change) inFlight.delete(key)
      }
    }

    function flush(): Promise<void> {
      if (running) return running
      running = (async () => {
        const store = await handleFor(name)
        while (pending.size > 0) {
          const round = [...pending]
          pending.clear()
          // The whole round answers reads until each entry is written, not only the one being written.
          for (const [key, change] of round) inFlight.set(key, change)
          for (const [key, change] of round) await write(store, key, change)
        }
      })().finally(() => {
        running = undefined
      })
      return running
    }

    function record(key: string, change: Change) {
      pending.set(key, change)
      if (timer === undefined) {
        timer = setTimeout(() => {
          timer = undefined
          void flush()
        }, WRITE_BEHIND_MS)
      }
    }

    async function getLength() {
      try {
        return await (await handleFor(name)).length()
      } catch {
        return 0
      }
    }

    return {
      async getItem(key) {
        if (pending.has(key)) return answer(pending.get(key)!)
        if (inFlight.has(key)) return answer(inFlight.get(key)!)
        try {
          const value = await (await handleFor(name)).get(key)
          return value === undefined || value === null ? null : (value as string)
        } catch {
          return null
        }
      },
      async setItem(key, value) {
        record(key, value)
      },
      async removeItem(key) {
        record(key, REMOVED)
      },
      async clear() {
        pending.clear()
        if (timer !== undefined) clearTimeout(timer)
        timer = undefined
        // A flush that is still writing would put cleared entries back after the clear.
        if (running) await running
        try {
          await (await handleFor(name)).clear()
        } catch {
          // ignored like every store failure
        }
      },
      async key(index) {
        try {
          return (await (await handleFor(name)).keys())[index]
        } catch {
          return undefined
        }
      },
      getLength,
      get length() {
        return getLength()
      },
      flush,
    }
  }

  return {
    storage(name = 'default.dat') {
      let adapter = adapters.get(name)
      if (!adapter) adapters.set(name, (adapter = createAdapter(name)))
      return adapter
    },
    async flushAll() {
      await Promise.all([...adapters.values()].map((a) => a.flush()))
    },
  }
}
