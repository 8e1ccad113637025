import { pluginInvoke } from './invoke'

export interface StoreOptions {
  // Milliseconds of quiet after a change before the file is written; the host's default when absent.
  autoSave?: number | boolean
  defaults?: Record<string, unknown>
}

// A key-value file in the app data folder. The path is relative to that folder.
export class Store {
  private constructor(readonly rid: number) {}

  static async load(path: string, options: StoreOptions = {}): Promise<Store> {
    return new Store(await pluginInvoke<number>('store', 'load', { path, options }))
  }

  static async get(path: string): Promise<Store | null> {
    const rid = await pluginInvoke<number | null>('store', 'get_store', { path })
    return rid === null ? null : new Store(rid)
  }

  async get<T>(key: string): Promise<T | undefined> {
    const [value, exists] = await pluginInvoke<[T, boolean]>('store', 'get', { rid: this.rid, key })
    return exists ? value : undefined
  }

  set = (key: string, value: unknown): Promise<void> => pluginInvoke('store', 'set', { rid: this.rid, key, value })
  has = (key: string): Promise<boolean> => pluginInvoke('store', 'has', { rid: this.rid, key })
  delete = (key: string): Promise<boolean> => pluginInvoke('store', 'delete', { rid: this.rid, key })
  clear = (): Promise<void> => pluginInvoke('store', 'clear', { rid: this.rid })
  reset = (): Promise<void> => pluginInvoke('store', 'reset', { rid: this.rid })
  keys = (): Promise<string[]> => pluginInvoke('store', 'keys', { rid: this.rid })
  values = <T>(): Promise<T[]> => pluginInvoke('store', 'values', { rid: this.rid })
  entries = <T>(): Promise<[string, T][]> => pluginInvoke('store', 'entries', { rid: this.rid })
  length = (): Promise<number> => pluginInvoke('store', 'length', { rid: this.rid })
  reload = (): Promise<void> => pluginInvoke('store', 'reload', { rid: this.rid })
  save = (): Promise<void> => pluginInvoke('store', 'save', { rid: this.rid })
}
