// Which models the user is offered: the provider catalogue sorted into the groups the dialogs show,
// and the `Models` value with the user's shown and hidden models, recent choices and variants.
import { batch, createMemo, type Accessor } from 'solid-js'
import { createStore, produce } from 'solid-js/store'
import { createPersistedStore, StoreKey } from './persisted_store'
import type { ClientPlatform } from './platform_types'
import type { Model, ModelKey, Provider, ProviderList } from './types'

export const popularProviderIds = ['quenra', 'anthropic', 'github-copilot', 'openai', 'google', 'openrouter', 'vercel'] as const

export interface ModelEntry extends Model {
  provider: Provider
  latest: boolean
}

export interface ProviderCatalog {
  all: Provider[]
  default: Record<string, string>
  connected: Provider[]
  paid: Provider[]
  popular: Provider[]
}

const hasInputCost = (model: Model) => {
  const input = (model.cost as { input?: unknown } | undefined)?.input
  return typeof input === 'number' ? input !== 0 : input !== undefined && input !== null && Number(input) !== 0
}

export function providerCatalog(list: ProviderList): ProviderCatalog {
  const all = list.all ?? []
  const connectedIds = new Set(list.connected ?? [])
  const connected = all.filter((p) => connectedIds.has(p.id))
  const popular = new Set<string>(popularProviderIds)
  return {
    all,
    default: list.default ?? {},
    connected,
    // The free gateway counts as paid only once one of its models costs something.
    paid: connected.filter((p) => p.id !== 'quenra' || Object.values(p.models ?? {}).some(hasInputCost)),
    popular: all.filter((p) => popular.has(p.id)),
  }
}

const LATEST = '(latest)'

export function modelEntries(connected: readonly Provider[]): ModelEntry[] {
  return connected.flatMap((provider) =>
    Object.values(provider.models ?? {}).map((model) => ({
      ...model,
      provider,
      name: String(model.name ?? '')
        .replace(LATEST, '')
        .trim(),
      latest: String(model.name ?? '').includes(LATEST),
    })),
  )
}

const ISO_DATE = /^\d{4}-\d{2}-\d{2}(?:[T ][\d:.]+(?:Z|[+-]\d{2}:?\d{2})?)?$/
const DAY_MS = 24 * 60 * 60 * 1000
const RECENT_WINDOW_MS = 6 * 30 * DAY_MS

/** Milliseconds of an ISO date text, or undefined for anything that is not one. */
export function isoDate(value: unknown): number | undefined {
  if (typeof value !== 'string' || !ISO_DATE.test(value)) return undefined
  const time = Date.parse(value)
  return Number.isNaN(time) ? undefined : time
}

export const modelKeyText = (key: ModelKey) => `${key.providerID}:${key.modelID}`

/** For each provider and family, the newest model released within six months of now. */
export function defaultVisibleModels(connected: readonly Provider[], now: number): Set<string> {
  const newest = new Map<string, { providerID: string; model: Model }>()
  for (const provider of connected) {
    for (const model of Object.values(provider.models ?? {})) {
      const released = isoDate(model.release_date)
      if (released === undefined || Math.abs(now - released) >= RECENT_WINDOW_MS) continue
      const family = model.family
      if (typeof family !== 'string' || family === '') continue
      const group = `${provider.id}\u0000${family}`
      const best = newest.get(group)
      if (!best || String(model.release_date) > String(best.model.release_date)) newest.set(group, { providerID: provider.id, model })
    }
  }
  return new Set([...newest.values()].map(({ providerID, model }) => modelKeyText({ providerID, modelID: model.id })))
}

export type Visibility = 'show' | 'hide'
export interface UserModel extends ModelKey {
  visibility: Visibility
}

export function modelVisible(
  key: ModelKey,
  user: readonly UserModel[],
  defaults: ReadonlySet<string>,
  find: (key: ModelKey) => Model | undefined,
): boolean {
  const choice = user.find((u) => u.providerID === key.providerID && u.modelID === key.modelID)?.visibility
  if (choice === 'hide') return false
  if (choice === 'show' || defaults.has(modelKeyText(key))) return true
  const model = find(key)
  // Models without a usable date cannot be judged by age; they stay offered.
  return !model || isoDate(model.release_date) === undefined
}

export const RECENT_LIMIT = 5

export function pushRecent(list: readonly ModelKey[], key: ModelKey): ModelKey[] {
  const seen = new Set<string>()
  const result: ModelKey[] = []
  for (const entry of [key, ...list]) {
    const text = entry.providerID + entry.modelID
    if (seen.has(text)) continue
    seen.add(text)
    result.push({ providerID: entry.providerID, modelID: entry.modelID })
  }
  return result.slice(0, RECENT_LIMIT)
}

export const variantKey = (key: ModelKey) => `${key.providerID}/${key.modelID}`

interface StoredModels {
  user: UserModel[]
  recent: ModelKey[]
  variant?: Record<string, string | undefined>
}

export function createModels(catalog: Accessor<ProviderCatalog>, platform: ClientPlatform, now: () => number = Date.now) {
  const [store, setStore, , ready] = createPersistedStore(
    StoreKey.global('model', ['model.v1']),
    createStore<StoredModels>({ user: [], recent: [], variant: {} }),
    platform,
  )

  const list = createMemo(() => modelEntries(catalog().connected))
  const defaults = createMemo(() => defaultVisibleModels(catalog().connected, now()))

  const find = (key: ModelKey): ModelEntry | undefined => list().find((m) => m.id === key.modelID && m.provider.id === key.providerID)

  function setVisibility(key: ModelKey, shown: boolean) {
    const visibility: Visibility = shown ? 'show' : 'hide'
    setStore(
      'user',
      produce((user) => {
        const entry = user.find((u) => u.providerID === key.providerID && u.modelID === key.modelID)
        if (entry) entry.visibility = visibility
        else user.push({ providerID: key.providerID, modelID: key.modelID, visibility })
      }),
    )
  }

  return {
    ready,
    list,
    find,
    visible: (key: ModelKey) => modelVisible(key, store.user ?? [], defaults(), find),
    setVisibility,
    recent: {
      list: () => store.recent ?? [],
      push: (key: ModelKey) => setStore('recent', pushRecent(store.recent ?? [], key)),
    },
    variant: {
      get: (key: ModelKey): string | undefined => store.variant?.[variantKey(key)],
      set(key: ModelKey, name?: string) {
        batch(() => {
          if (!store.variant) setStore('variant', {})
          setStore('variant', variantKey(key), name || undefined)
        })
      },
    },
  }
}

export type Models = ReturnType<typeof createModels>
