// The listing tag catalogue, fetched once per working directory and shared by every view of it.
// The cache is kept per directory, because another folder's server data may describe other tags,
// and a directory's entry is dropped when its server announces that the catalogue changed.
import { createRoot, createSignal, getOwner, runWithOwner, type Accessor } from 'solid-js'
import { useSDK } from '../client/contexts'
import type { Bus } from '../client/event_bus'
import type { QuenraClient } from '../client/quenra_client'
import type { ServerEvent } from '../client/types'
import { formatTagValue, localizeText, normalizeTagDef, populatedTags, tagLabel, type NormalizedTagDef } from './tag_defs'
import type { TagCatalog } from './types'

export const TAGS_CHANGED = 'zelvo.tags.changed'

/** What the service needs of the SDK context. */
export interface TagSource {
  client: Pick<QuenraClient, 'zelvo'>
  directory: string
  event?: Pick<Bus<ServerEvent>, 'on'>
}

interface DirectoryEntry {
  catalog?: TagCatalog
  inFlight?: Promise<TagCatalog>
  /** Bumped when the catalogue changes, so that an answer to an older request is not cached. */
  generation: number
}

function createTagService() {
  const owner = getOwner()
  const entries = new Map<string, DirectoryEntry>()
  const watched = new WeakSet<object>()

  const entry = (directory: string) => {
    let found = entries.get(directory)
    if (!found) entries.set(directory, (found = { generation: 0 }))
    return found
  }

  function drop(directory: string) {
    const found = entries.get(directory)
    if (!found) return
    found.catalog = undefined
    found.inFlight = undefined
    found.generation++
  }

  function watch(source: TagSource) {
    if (!source.event || watched.has(source.event)) return
    watched.add(source.event)
    // Under the service's own root, so the listener outlives the component that asked first.
    runWithOwner(owner, () => source.event!.on(TAGS_CHANGED, () => drop(source.directory)))
  }

  function fetchListingTags(source: TagSource): Promise<TagCatalog> {
    watch(source)
    const found = entry(source.directory)
    if (found.catalog) return Promise.resolve(found.catalog)
    if (found.inFlight) return found.inFlight
    const generation = found.generation
    const request = source.client.zelvo.tags
      .listings()
      .then((result) => {
        const catalog = result.data ?? {}
        if (found.generation === generation) found.catalog = catalog
        return catalog
      })
      .finally(() => {
        if (found.inFlight === request) found.inFlight = undefined
      })
    found.inFlight = request
    return request
  }

  return {
    fetchListingTags,
    /** The cached catalogue of a directory, or undefined. */
    listingTags: (directory: string) => entries.get(directory)?.catalog,
    drop,
  }
}

export const tagService = createRoot(() => createTagService())

export interface ListingTags {
  tags: Accessor<NormalizedTagDef[]>
  loaded: Accessor<boolean>
  getTagByKey(key: string): NormalizedTagDef | undefined
  getTagLabel(def: NormalizedTagDef, key: string): string
  formatTagValue(def: NormalizedTagDef, value: unknown): string | undefined
  getPopulatedTags(tags: Record<string, unknown> | undefined): NormalizedTagDef[]
  getTagsByGroup(group: string): NormalizedTagDef[]
}

/** Call while a component is being created: it fetches (or takes the cached) catalogue once. */
export function useListingTags(source: TagSource = useSDK()): ListingTags {
  const [tags, setTags] = createSignal<NormalizedTagDef[]>([])
  const [loaded, setLoaded] = createSignal(false)
  tagService
    .fetchListingTags(source)
    .then((catalog) => {
      if (Array.isArray(catalog?.tags)) setTags(catalog.tags.map(normalizeTagDef))
    })
    .catch((error) => console.error('Failed to fetch listing tags from API:', error))
    .finally(() => setLoaded(true))

  return {
    tags,
    loaded,
    getTagByKey: (key) => tags().find((def) => def.key === key),
    getTagLabel: (def, key) => tagLabel(def, key),
    formatTagValue,
    getPopulatedTags: (values) => populatedTags(tags(), values),
    getTagsByGroup: (group) => tags().filter((def) => def.group === group && !def.hidden),
  }
}

export { localizeText }
