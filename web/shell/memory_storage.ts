// An in-memory `auth.dat` for tests: its items and how often it was flushed are open to inspection.
import type { AuthStorage } from './auth_flow'

export function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial))
  const storage: AuthStorage & { items: Map<string, string>; flushes: number } = {
    items,
    flushes: 0,
    getItem: async (k) => items.get(k) ?? null,
    setItem: async (k, v) => void items.set(k, v),
    removeItem: async (k) => void items.delete(k),
    flush: async () => void storage.flushes++,
  }
  return storage
}
