// Page API of the store service: window.__WEFT__.store
'use strict'
window.__WEFT__?.defineService('store', 'store', (invoke) => {
  class Store {
    constructor(rid) {
      this.rid = rid
    }
    async get(key) {
      const [value, exists] = await invoke('get', { rid: this.rid, key })
      return exists ? value : undefined
    }
    set(key, value) {
      return invoke('set', { rid: this.rid, key, value })
    }
    has(key) {
      return invoke('has', { rid: this.rid, key })
    }
    delete(key) {
      return invoke('delete', { rid: this.rid, key })
    }
    clear() {
      return invoke('clear', { rid: this.rid })
    }
    reset() {
      return invoke('reset', { rid: this.rid })
    }
    keys() {
      return invoke('keys', { rid: this.rid })
    }
    values() {
      return invoke('values', { rid: this.rid })
    }
    entries() {
      return invoke('entries', { rid: this.rid })
    }
    length() {
      return invoke('length', { rid: this.rid })
    }
    reload() {
      return invoke('reload', { rid: this.rid })
    }
    save() {
      return invoke('save', { rid: this.rid })
    }
  }
  return {
    load: async (path, options) => new Store(await invoke('load', { path, options: options || {} })),
    getStore: async (path) => {
      const rid = await invoke('get_store', { path })
      return rid === null ? null : new Store(rid)
    },
  }
})
