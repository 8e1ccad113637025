// A platform for tests: in-memory store files and a recorder of notifications.
import type { ClientPlatform, StorageAdapter } from './platform_types'

export function memoryPlatform(files: Record<string, Record<string, string>> = {}) {
  const adapters = new Map<string, StorageAdapter>()
  const notified: { title: string; description?: string; href?: string }[] = []
  const file = (name: string) => (files[name] ??= {})
  const platform: ClientPlatform & { files: typeof files; notified: typeof notified } = {
    platform: 'desktop',
    files,
    notified,
    storage(name = 'default.dat') {
      let adapter = adapters.get(name)
      if (!adapter) {
        adapter = {
          getItem: async (key) => file(name)[key] ?? null,
          setItem: async (key, value) => void (file(name)[key] = value),
          removeItem: async (key) => void delete file(name)[key],
        }
        adapters.set(name, adapter)
      }
      return adapter
    },
    notify: async (title, description, href) => void notified.push({ title, description, href }),
  }
  return platform
}
