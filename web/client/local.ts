// The agent, model and variant a new prompt of one working directory goes out with. The choice
// lives only as long as its provider; what outlives a run is kept by `Models`.
import { batch, createMemo, createSignal, type Accessor } from 'solid-js'
import { createStore } from 'solid-js/store'
import type { ModelEntry, Models, ProviderCatalog } from './models'
import type { Agent, ModelKey } from './types'

export interface LocalInputs {
  /** The directory store's agents, in store order. */
  agents: Accessor<readonly Agent[]>
  /** The directory's configuration; its `model` is "provider/model". */
  config: Accessor<{ model?: unknown } | undefined>
  catalog: Accessor<ProviderCatalog>
  models: Pick<Models, 'find' | 'list' | 'visible' | 'setVisibility' | 'recent' | 'variant'>
}

export function isValidModelKey(catalog: ProviderCatalog, key: ModelKey | undefined): key is ModelKey {
  if (!key?.providerID || !key.modelID) return false
  const provider = catalog.all.find((p) => p.id === key.providerID)
  if (!provider || !Object.prototype.hasOwnProperty.call(provider.models ?? {}, key.modelID)) return false
  return catalog.connected.some((p) => p.id === key.providerID)
}

/** "provider/model[/rest]" as a model key; the rest is ignored. */
export function parseConfigModel(text: unknown): ModelKey | undefined {
  if (typeof text !== 'string') return undefined
  const [providerID, modelID] = text.split('/')
  return providerID && modelID ? { providerID, modelID } : undefined
}

export function fallbackModel(catalog: ProviderCatalog, configModel: unknown, recent: readonly ModelKey[]): ModelKey | undefined {
  const configured = parseConfigModel(configModel)
  if (isValidModelKey(catalog, configured)) return configured
  const fromRecent = recent.find((key) => isValidModelKey(catalog, key))
  if (fromRecent) return { providerID: fromRecent.providerID, modelID: fromRecent.modelID }
  const provider = catalog.connected.find((p) => catalog.default[p.id] !== undefined)
  return provider ? { providerID: provider.id, modelID: catalog.default[provider.id] } : undefined
}

/** Next variant after `current`: the first when none is chosen, none after the last. */
export function nextVariant(variants: readonly string[], current: string | undefined): string | undefined {
  if (variants.length === 0) return current
  if (current === undefined) return variants[0]
  const index = variants.indexOf(current)
  if (index === -1 || index === variants.length - 1) return undefined
  return variants[index + 1]
}

export function createLocal({ agents, config, catalog, models }: LocalInputs) {
  const listed = createMemo(() => agents().filter((a) => a.mode !== 'subagent' && !a.hidden))
  const [chosen, setChosen] = createSignal<string | undefined>(listed()[0]?.name)
  const [perAgent, setPerAgent] = createStore<Record<string, ModelKey | undefined>>({})

  const currentAgent = () => {
    const list = listed()
    if (list.length === 0) return undefined
    return list.find((a) => a.name === chosen()) ?? list[0]
  }

  const fallback = createMemo(() => fallbackModel(catalog(), config()?.model, models.recent.list()))

  const currentModel = createMemo((): ModelEntry | undefined => {
    const agent = currentAgent()
    if (!agent) return undefined
    const use = [perAgent[agent.name], agent.model, fallback()].find((key) => isValidModelKey(catalog(), key))
    return use ? models.find(use) : undefined
  })

  const keyOf = (entry: ModelEntry): ModelKey => ({ providerID: entry.provider.id, modelID: entry.id })

  function setModel(key?: ModelKey, options?: { recent?: boolean }) {
    batch(() => {
      const agent = currentAgent()
      if (agent) {
        const use = key ?? fallback()
        setPerAgent(agent.name, use ? { providerID: use.providerID, modelID: use.modelID } : undefined)
      }
      if (!key) return
      models.setVisibility(key, true)
      if (options?.recent) models.recent.push(key)
    })
  }

  const variants = () => {
    const variant = currentModel()?.variants
    return variant && typeof variant === 'object' ? Object.keys(variant as object) : []
  }

  return {
    agent: {
      list: listed,
      current: currentAgent,
      set(name?: string) {
        const list = listed()
        if (list.length === 0) return setChosen(undefined)
        setChosen(list.some((a) => a.name === name) ? name : list[0].name)
      },
      move(step: number) {
        const list = listed()
        if (list.length === 0) return setChosen(undefined)
        let index = list.findIndex((a) => a.name === chosen()) + step
        if (index < 0) index = list.length - 1
        if (index >= list.length) index = 0
        const agent = list[index]
        setChosen(agent.name)
        if (agent.model) setModel(agent.model)
      },
    },
    model: {
      current: currentModel,
      list: models.list,
      set: setModel,
      visible: models.visible,
      setVisibility: models.setVisibility,
      variant: {
        current: () => {
          const model = currentModel()
          return model ? models.variant.get(keyOf(model)) : undefined
        },
        list: variants,
        set(name?: string) {
          const model = currentModel()
          if (model) models.variant.set(keyOf(model), name)
        },
        cycle() {
          const model = currentModel()
          const list = variants()
          if (!model || list.length === 0) return
          models.variant.set(keyOf(model), nextVariant(list, models.variant.get(keyOf(model))))
        },
      },
    },
  }
}

export type Local = ReturnType<typeof createLocal>
