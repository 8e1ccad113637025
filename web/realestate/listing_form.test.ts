import { describe, expect, it } from 'vitest'
import { editorSections, fieldKey, listingChanges, startValues, toggled, type FormValues } from './listing_form'
import { normalizeTagDef, type NormalizedTagDef } from './tag_defs'
import type { Listing, TagDef } from './types'

const catalog: NormalizedTagDef[] = (
  [
    {
      key: 'category',
      name: 'Loại',
      type: 'enum',
      group: 'required',
      values: [
        { key: 'sale', label: 'Bán' },
        { key: 'rent', label: 'Thuê' },
      ],
    },
    { key: 'area', name: 'Diện tích', type: 'number', unit: 'm²', group: 'required' },
    { key: 'width', name: 'Ngang', type: 'number', unit: 'm', group: 'size' },
    { key: 'notes', name: 'Ghi chú', type: 'string', group: 'features' },
    {
      key: 'amenities',
      name: { en: 'Amenities' },
      type: 'array',
      group: 'features',
      values: [
        { key: 'pool', label: 'Hồ bơi' },
        { key: 'gym', label: 'Gym' },
      ],
    },
    {
      key: 'price_negotiation',
      name: 'Thương lượng',
      type: 'object',
      group: 'seller',
      schema: { price: { name: 'Giá', type: 'price' }, confidence: { name: 'Tin cậy', type: 'number' } },
    },
    { key: 'seller', name: 'Người bán', type: 'object', group: 'seller' },
    { key: 'lat', name: 'Vĩ độ', type: 'number', group: 'meta' },
    { key: 'internal_score', name: 'Điểm', type: 'number', group: 'stats', hidden: true },
    { key: 'view_count', name: 'Lượt xem', type: 'number', group: 'stats', editable: false },
  ] as TagDef[]
).map(normalizeTagDef)

const listing = (over: Partial<Listing> = {}): Listing => ({
  id: 1,
  code: 'Q7-1001',
  price: 2_500_000_000,
  status: 'active',
  tags: { category: 'sale', area: 60 },
  ...over,
})

const saved = (l: Listing, edit: (v: FormValues) => void = () => {}, defs = catalog) => {
  const values = startValues(l, defs)
  edit(values)
  return listingChanges(defs, values)
}

describe('listing editor: what it sends', () => {
  it.each<[string, Listing, (v: FormValues) => void, Partial<ReturnType<typeof listingChanges>>]>([
    [
      'width read from frontage',
      listing({ tags: { category: 'sale', area: 60, frontage: 5, depth: 20 } }),
      () => {},
      { tags: { category: 'sale', area: 60, width: 5, seller: {} } },
    ],
    ['an unknown status unchanged', listing({ status: 'archived' }), () => {}, { status: 'archived' }],
    ['a missing status as active', listing({ status: '' }), () => {}, { status: 'active' }],
    ['price 2.5 tỷ', listing(), (v) => (v.price = 2.5), { price: 2_500_000_000 }],
    ['price 1.1 tỷ in whole VND', listing(), (v) => (v.price = 1.1), { price: 1_100_000_000 }],
    ['a cleared price', listing(), (v) => (v.price = 0), { price: 0 }],
    [
      'a number set to 0 and an emptied text',
      listing({ tags: { category: 'sale', area: 60, notes: 'cũ' } }),
      (v) => ((v.area = 0), (v.notes = '')),
      { tags: { category: 'sale', seller: {} } },
    ],
    [
      'an object field of 0 is a value',
      listing({ tags: { price_negotiation: { confidence: 0 } } }),
      () => {},
      { tags: { price_negotiation: { confidence: 0 }, seller: {} } },
    ],
    // An object tag without a schema has no field; it goes back as stored, or as an empty object.
    [
      'an object without schema goes back as stored',
      listing({ tags: { seller: { name: 'An' } } }),
      () => {},
      { tags: { seller: { name: 'An' } } },
    ],
    [
      'meta tags go back; hidden, read-only and unknown ones never',
      listing({ tags: { lat: 10.7, internal_score: 5, view_count: 9, interactions: [1] } }),
      () => {},
      { tags: { lat: 10.7, seller: {} } },
    ],
  ])('%s', (_name, l, edit, expected) => {
    const changes = saved(l, edit)
    expect(Object.keys(changes).sort()).toEqual(['price', 'status', 'tags'])
    expect(changes).toMatchObject(expected)
    if (expected.tags) expect(changes.tags).toEqual(expected.tags)
  })

  it('toggles chips: twice leaves the list, two different add both', () => {
    expect(toggled(toggled(['gym'], 'pool'), 'pool')).toEqual(['gym'])
    expect(toggled(toggled([], 'pool'), 'gym')).toEqual(['pool', 'gym'])
    expect(saved(listing(), (v) => (v.amenities = toggled(toggled(v.amenities, 'pool'), 'gym'))).tags.amenities).toEqual(['pool', 'gym'])
  })
})

describe('listing editor: which optional tags it shows', () => {
  const keys = (defs: NormalizedTagDef[]) => defs.map((d) => d.key)

  it('shows required and filled optional tags, offers the rest, never meta, hidden or read-only ones', () => {
    const values = startValues(listing({ tags: { category: 'sale', notes: 'x', lat: 10 } }), catalog)
    const sections = editorSections(catalog, values.visibleOptional as string[])
    expect(keys(sections.required)).toEqual(['category', 'area'])
    expect(keys(sections.shownOptional)).toEqual(['notes', 'seller'])
    expect(keys(sections.addable)).toEqual(['width', 'amenities', 'price_negotiation'])
  })

  it('keeps an added but empty tag shown, at its catalogue place, and sends nothing for it', () => {
    const values = startValues(listing(), catalog)
    values.visibleOptional = [...(values.visibleOptional as string[]), 'width']
    expect(keys(editorSections(catalog, values.visibleOptional as string[]).shownOptional)).toEqual(['width', 'seller'])
    expect(listingChanges(catalog, values).tags).not.toHaveProperty('width')
  })

  it('keeps a filled tag shown once the user empties it', () => {
    const values = startValues(listing({ tags: { notes: 'Chủ nhà đồng ý' } }), catalog)
    values.notes = ''
    expect(keys(editorSections(catalog, values.visibleOptional as string[]).shownOptional)).toContain('notes')
    expect(listingChanges(catalog, values).tags).not.toHaveProperty('notes')
  })

  it('an object whose only stored field is 0 is not filled', () => {
    const values = startValues(listing({ tags: { price_negotiation: { confidence: 0 } } }), catalog)
    expect(values[fieldKey('price_negotiation', 'confidence')]).toBe(0)
    expect(keys(editorSections(catalog, values.visibleOptional as string[]).addable)).toContain('price_negotiation')
  })

  it('with an empty catalogue offers price and status and an empty required section', () => {
    const values = startValues(listing(), [])
    expect(values).toMatchObject({ price: 2.5, status: 'active' })
    expect(editorSections([], values.visibleOptional as string[])).toEqual({ required: [], shownOptional: [], addable: [] })
  })
})
