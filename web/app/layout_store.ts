// Where the layout lives: the global store file, and how a pruned view's own stores are removed.
import { createStore } from 'solid-js/store'
import { useGlobalSDK, useGlobalSync, useServer } from '../client/contexts'
import { createPersistedStore, removePersistedKey, StoreKey } from '../client/persisted_store'
import type { ClientPlatform } from '../client/platform_types'
import { layoutDefaults, type LayoutDeps } from '../shell/layout'
import { createLayoutProjects } from './layout_projects'

export function layoutStore(platform: ClientPlatform): LayoutDeps {
  return {
    persisted: () => {
      const [store, setStore, , ready] = createPersistedStore(
        StoreKey.global('layout', ['layout.v6']),
        createStore(layoutDefaults()),
        platform,
      )
      return [store, setStore, ready]
    },
    projects: () => createLayoutProjects({ server: useServer(), globalSync: useGlobalSync(), globalSDK: useGlobalSDK() }),
    removeScopedStore: (owner, name, legacyKey) => {
      void removePersistedKey(StoreKey.scoped(owner.directory, owner.session, name), platform)
      void removePersistedKey(legacyKey, platform)
    },
  }
}
