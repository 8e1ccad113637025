// How the provider pages and dialogs order and label providers and models, apart from rendering.
import { popularProviderIds, type ModelEntry } from '../client/models'
import type { Provider } from '../client/types'
import { knownProviderIcons } from '../shell/ui'

export const freeProviderIds: readonly string[] = ['quenra', 'github-copilot', 'google']

const popularRank = (id: string) => (popularProviderIds as readonly string[]).indexOf(id)
const isPopular = (id: string) => popularRank(id) !== -1
const isFree = (id: string) => freeProviderIds.includes(id)

export const providerListGroups = { popular: 'Phổ biến', other: 'Khác' } as const

export function providerListGroup(provider: Provider): string {
  return isPopular(provider.id) ? providerListGroups.popular : providerListGroups.other
}

/** Free before paid; two popular ones by their popularity; otherwise by name. */
export function compareListedProviders(compare: (a: string, b: string) => number) {
  return (a: Provider, b: Provider): number => {
    if (isFree(a.id) !== isFree(b.id)) return isFree(a.id) ? -1 : 1
    if (isPopular(a.id) && isPopular(b.id)) return popularRank(a.id) - popularRank(b.id)
    return compare(a.name, b.name)
  }
}

export const comparePopularGroupsFirst = (a: { category: string }, b: { category: string }) =>
  Number(a.category !== providerListGroups.popular) - Number(b.category !== providerListGroups.popular)

/** The confirmation code of an "auto" sign-in: the text after the first ":" up to the next one. */
export function confirmationCode(instructions: string | undefined): string {
  const text = instructions ?? ''
  const colon = text.indexOf(':')
  if (colon === -1) return text
  const end = text.indexOf(':', colon + 1)
  return text.slice(colon + 1, end === -1 ? undefined : end).trim()
}

export function connectHeading(provider: Pick<Provider, 'id' | 'name'>, methodLabel: string | undefined): string {
  if (provider.id === 'anthropic' && methodLabel?.toLowerCase().includes('max')) return 'Đăng nhập với Claude Pro/Max'
  return `Kết nối ${provider.name}`
}

/** Only web addresses from the server are opened: a sign-in link must never start a program. */
export function isWebAddress(url: unknown): url is string {
  if (typeof url !== 'string') return false
  try {
    const { protocol } = new URL(url)
    return protocol === 'http:' || protocol === 'https:'
  } catch {
    return false
  }
}

export function providerIconId(id: string): string {
  return (knownProviderIcons as readonly string[]).includes(id) ? id : 'synthetic'
}

export function sourceLabelKey(source: unknown): string {
  switch (source) {
    case 'env':
      return 'settings.providers.tag.environment'
    case 'api':
      return 'provider.connect.method.apiKey'
    case 'config':
      return 'settings.providers.tag.config'
    case 'custom':
      return 'settings.providers.tag.custom'
    default:
      return 'settings.providers.tag.other'
  }
}

/** Popular providers not already shown as connected, by their popularity. */
export function offeredPopularProviders(popular: readonly Provider[], shownConnected: readonly Provider[]): Provider[] {
  const shown = new Set(shownConnected.map((p) => p.id))
  return popular.filter((p) => !shown.has(p.id)).sort((a, b) => popularRank(a.id) - popularRank(b.id))
}

export interface ModelGroup {
  provider: Provider
  models: ModelEntry[]
}

/** The Models page: matches of name, id or provider name, sorted by name, grouped by provider. */
export function modelGroups(models: readonly ModelEntry[], search: string, compare: (a: string, b: string) => number): ModelGroup[] {
  const needle = search.toLowerCase()
  const kept =
    needle === ''
      ? [...models]
      : models.filter((m) =>
          [m.name, m.id, m.provider.name].some((text) =>
            String(text ?? '')
              .toLowerCase()
              .includes(needle),
          ),
        )
  kept.sort((a, b) => compare(a.name, b.name))
  const groups = new Map<string, ModelGroup>()
  for (const model of kept) {
    const group = groups.get(model.provider.id) ?? { provider: model.provider, models: [] }
    group.models.push(model)
    groups.set(model.provider.id, group)
  }
  return [...groups.values()].sort((a, b) => {
    const ra = popularRank(a.provider.id)
    const rb = popularRank(b.provider.id)
    if (ra !== -1 || rb !== -1) return ra === -1 ? 1 : rb === -1 ? -1 : ra - rb
    return compare(a.provider.name, b.provider.name)
  })
}
