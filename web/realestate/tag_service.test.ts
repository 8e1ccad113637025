import { createRoot } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { createBus } from '../client/event_bus'
import type { ServerEvent } from '../client/types'
import { formatTagValue, normalizeTagDef, populatedTags } from './tag_defs'
import { TAGS_CHANGED, tagService, useListingTags, type TagSource } from './tag_service'
import { deferred } from './test_mount'
import type { TagCatalog, TagDef } from './types'

let counter = 0
function source(answer: () => Promise<unknown>) {
  const directory = `/tmp/folder-${++counter}`
  const listings = vi.fn(answer)
  const bus = createRoot(() => createBus<ServerEvent>())
  const src: TagSource = { directory, client: { zelvo: { tags: { listings } } } as never, event: bus }
  return { src, listings, bus, directory }
}
const mount = (src: TagSource) => createRoot(() => useListingTags(src))
const settle = () => new Promise((r) => setTimeout(r, 0))

const catalog: TagCatalog = {
  tags: [
    { key: 'amenities', name: { en: 'Amenities' }, type: 'array', values: [{ key: 'pool', label: { vi: 'Hồ bơi', en: 'Pool' } }] },
    { key: 'mystery', name: {}, type: 'string' },
    { key: 'area', name: { vi: 'Diện tích', en: 'Area' }, description: { en: 'Land' }, type: 'number', unit: 'm²', group: 'required' },
    { key: 'secret', name: 'Bí mật', type: 'number', hidden: true, group: 'required' },
  ],
}

afterEach(() => vi.restoreAllMocks())

describe('tag definitions service', () => {
  it('makes one request for instances mounted before the answer, and gives them the same definitions', async () => {
    const answer = deferred()
    const { src, listings } = source(() => answer.promise)
    const first = mount(src)
    const second = mount(src)
    expect(first.loaded()).toBe(false)
    answer.resolve({ data: catalog })
    await settle()
    expect(listings).toHaveBeenCalledTimes(1)
    expect(first.tags()).toEqual(second.tags())
    expect(first.tags().map((d) => d.name)).toEqual(['Amenities', '', 'Diện tích', 'Bí mật'])
    expect(first.getTagByKey('amenities')?.values).toEqual([{ key: 'pool', label: 'Hồ bơi' }])
    expect(first.getTagByKey('area')?.description).toBe('Land')
    expect(first.getTagsByGroup('required').map((d) => d.key)).toEqual(['area'])
    mount(src)
    expect(listings).toHaveBeenCalledTimes(1)
  })

  it('caches no failure: the next instance asks again, and the failed one ends loaded and empty', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    let fail = true
    const { src, listings } = source(async () => {
      if (fail) throw { name: 'UnknownError', data: { message: 'down' } }
      return { data: catalog }
    })
    const failed = mount(src)
    await settle()
    expect(failed.loaded()).toBe(true)
    expect(failed.tags()).toEqual([])
    expect(error).toHaveBeenCalledWith('Failed to fetch listing tags from API:', { name: 'UnknownError', data: { message: 'down' } })
    fail = false
    const next = mount(src)
    await settle()
    expect(listings).toHaveBeenCalledTimes(2)
    expect(next.tags()).toHaveLength(4)
  })

  it('keeps one catalogue per directory and drops it when the server says the catalogue changed', async () => {
    const a = source(async () => ({ data: catalog }))
    const b = source(async () => ({ data: { tags: [] } }))
    mount(a.src)
    await settle()
    const other = mount(b.src)
    await settle()
    expect(other.tags()).toEqual([])
    expect(b.listings).toHaveBeenCalledTimes(1)

    a.bus.emit(TAGS_CHANGED, { type: TAGS_CHANGED, properties: {} })
    expect(tagService.listingTags(a.directory)).toBeUndefined()
    mount(a.src)
    await settle()
    expect(a.listings).toHaveBeenCalledTimes(2)
    expect(tagService.listingTags(b.directory)).toEqual({ tags: [] })
  })

  it('does not cache an answer to a request made before the catalogue changed', async () => {
    const answer = deferred()
    const { src, listings, bus, directory } = source(() => answer.promise)
    mount(src)
    bus.emit(TAGS_CHANGED, { type: TAGS_CHANGED, properties: {} })
    answer.resolve({ data: catalog })
    await settle()
    expect(tagService.listingTags(directory)).toBeUndefined()
    mount(src)
    expect(listings).toHaveBeenCalledTimes(2)
  })

  it('caches an answer without tags unchanged and gives an empty list', async () => {
    const { src, directory } = source(async () => ({ data: { other: 1 } }))
    const tags = mount(src)
    await settle()
    expect(tags.loaded()).toBe(true)
    expect(tags.tags()).toEqual([])
    expect(tagService.listingTags(directory)).toEqual({ other: 1 })
  })
})

describe('reading tag values', () => {
  const def = (d: Partial<TagDef>) => normalizeTagDef({ key: 'k', name: 'K', type: 'string', ...d } as TagDef)
  const metres = def({ type: 'number', unit: 'm' })
  const plain = def({ type: 'number' })
  const kind = def({ type: 'enum', values: [{ key: 'house', label: 'Nhà phố' }] })

  it.each<[string, ReturnType<typeof def>, unknown, string | undefined]>([
    ['number with unit', metres, 4.5, '4.5 m'],
    ['number from text', metres, '12', '12 m'],
    ['text that is no number', metres, 'abc', undefined],
    ['zero', metres, 0, '0 m'],
    ['empty text', metres, '', undefined],
    ['absent', metres, undefined, undefined],
    ['no grouping of digits', plain, 1234567, '1234567'],
    ['enum label', kind, 'house', 'Nhà phố'],
    ['enum key without a label', kind, 'penthouse', 'penthouse'],
    ['anything else as text', def({}), 42, '42'],
  ])('%s', (_name, d, value, text) => {
    expect(formatTagValue(d, value)).toBe(text)
  })

  it('leaves out empty values and hidden definitions from the populated ones', () => {
    const defs = ['a', 'b', 'c', 'd', 'e', 'f', 'g'].map((key) => def({ key }))
    defs[6] = def({ key: 'g', hidden: true })
    const values = { a: 0, b: '', c: [], d: {}, e: 'x', f: [1], g: 'hidden', z: 'no definition' }
    expect(populatedTags(defs, values).map((d) => d.key)).toEqual(['e', 'f'])
    expect(populatedTags(defs, undefined)).toEqual([])
  })
})

describe('a malformed catalogue', () => {
  it('reads values that are not a list, and schema fields that are not objects, as absent', () => {
    const def = normalizeTagDef({ key: 'k', name: 'K', type: 'enum', values: { a: 1 }, schema: { f: null } } as never)
    expect(def.values).toBeUndefined()
    expect(def.schema).toEqual({ f: { name: '' } })
    expect(formatTagValue(def, 'a')).toBe('a')
  })
})
