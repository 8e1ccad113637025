// How the model pickers order what they offer: groups by provider, the popular providers first in
// their fixed order and the others as they first appear, models by name within a group.
import { popularProviderIds, type ModelEntry } from '../../client/models'
import type { ItemGroup } from '../../shell/filter_items'

export const modelListKey = (model: ModelEntry) => `${model.provider.id}:${model.id}`
export const modelKeyOf = (model: ModelEntry) => ({ providerID: model.provider.id, modelID: model.id })

/** "Free" in the lists: a model of the free gateway that costs nothing for its input. */
export function isFreeModel(model: ModelEntry): boolean {
  if (model.provider.id !== 'quenra') return false
  const cost = model.cost as { input?: unknown } | undefined
  return !cost || cost.input === 0
}

/** Orders groups (titled by provider name) by popularity, then by where their provider first appears. */
export function modelGroupOrder(models: readonly ModelEntry[]): (a: ItemGroup<ModelEntry>, b: ItemGroup<ModelEntry>) => number {
  const rank = (group: ItemGroup<ModelEntry>) => {
    const provider = group.items[0]?.provider.id ?? ''
    const popular = (popularProviderIds as readonly string[]).indexOf(provider)
    if (popular >= 0) return popular
    const first = models.findIndex((model) => model.provider.id === provider)
    return popularProviderIds.length + (first < 0 ? models.length : first)
  }
  return (a, b) => rank(a) - rank(b)
}

export const compareModelNames = (a: ModelEntry, b: ModelEntry) => a.name.localeCompare(b.name)
export const modelGroup = (model: ModelEntry) => model.provider.name ?? model.provider.id
