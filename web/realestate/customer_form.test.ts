import { describe, expect, it } from 'vitest'
import { customerChanges, customerFormFrom, isShown, optionalKeys, type CustomerForm, type OptionalKey } from './customer_form'
import type { Client } from './types'

const bare: Client = { id: 1, name: 'Chị Lan', status: '', readiness: '', tags: {} }
const form = (over: Partial<CustomerForm> = {}, client: Client = bare): CustomerForm => ({ ...customerFormFrom(client), ...over })

describe('customer form start values', () => {
  it('a customer without status, readiness or tags starts as a new, cold buyer with every optional field hidden', () => {
    const start = customerFormFrom({ id: 1, name: 'Anh Minh', tags: undefined } as unknown as Client)
    expect(start).toMatchObject({
      name: 'Anh Minh',
      phone: '',
      status: 'new',
      readiness: 'cold',
      category: 'buy',
      budget_min: 0,
      districts: '',
    })
    expect(optionalKeys.filter((key) => isShown(key, start))).toEqual([])
    expect(optionalKeys).toHaveLength(12)
  })

  it.each([
    ['a district list joins with ", "', { districts: ['Quận 1', 'Quận 3'] }, { districts: 'Quận 1, Quận 3' }],
    ['a district text stays as it is', { districts: 'Quận 1 ,, Quận 7' }, { districts: 'Quận 1 ,, Quận 7' }],
    [
      'a stored budget reads in billions',
      { budget: { min: 2_500_000_000, max: 1_100_000_000, notes: 'x' } },
      { budget_min: 2.5, budget_max: 1.1 },
    ],
    [
      'nested bounds',
      { area: { min: 50 }, bedrooms: { min: 3 }, timeline: { urgency: 'soon', deadline: '2025' }, source: { channel: 'zalo' } },
      { area_min: 50, area_max: 0, bedrooms_min: 3, timeline_urgency: 'soon', source_channel: 'zalo' },
    ],
    [
      'malformed tags read as empty',
      { budget: 'lots', age: 'old', property_types: 'house', timeline: ['soon'] },
      { budget_min: 0, age: 0, property_types: [], timeline_urgency: '' },
    ],
  ])('%s', (_name, tags, expected) => {
    expect(customerFormFrom({ ...bare, tags })).toMatchObject(expected)
  })

  it('keeps a status outside the six so that saving sends it back unchanged', () => {
    expect(customerChanges(customerFormFrom({ ...bare, status: 'archived', readiness: 'hot' }))).toMatchObject({
      status: 'archived',
      readiness: 'hot',
    })
  })
})

describe('customer form: which optional fields show', () => {
  it('shows a field that held a value when the dialog opened, and keeps it shown once emptied', () => {
    const withEmail = form({}, { ...bare, tags: { email: 'lan@example.com' } })
    expect(isShown('email', withEmail)).toBe(true)
    expect(isShown('email', { ...withEmail, email: '' })).toBe(true)
    expect(isShown('age', withEmail)).toBe(false)
    expect(isShown('age', { ...withEmail, visibleOptional: [...withEmail.visibleOptional, 'age'] })).toBe(true)
  })

  it.each([
    ['age', { age: 30 }],
    ['property_types', { property_types: ['villa'] }],
    ['area', { area: { max: 80 } }],
    ['bedrooms', { bedrooms: { min: 2 } }],
    ['timeline', { timeline: { urgency: 'urgent' } }],
    ['source', { source: { channel: 'other' } }],
  ] as [OptionalKey, Record<string, unknown>][])('%s stored with a value opens shown', (key, tags) => {
    expect(isShown(key, form())).toBe(false)
    expect(isShown(key, form({}, { ...bare, tags }))).toBe(true)
  })
})

describe('customer form: what saving sends', () => {
  it.each([
    ['nothing filled in sends the category alone', {}, { category: 'buy' }],
    ['budget 2 and empty', { budget_min: 2 }, { category: 'buy', budget: { min: 2_000_000_000, max: 0 } }],
    ['budget in whole VND', { budget_min: 1.1, budget_max: 2.3 }, { category: 'buy', budget: { min: 1_100_000_000, max: 2_300_000_000 } }],
    ['area 50 and empty drops the zero bound', { area_min: 50 }, { category: 'buy', area: { min: 50 } }],
    ['area empty and 80', { area_max: 80 }, { category: 'buy', area: { max: 80 } }],
    [
      'districts split, trimmed, empties dropped',
      { districts: ' Quận 1 ,, Quận 7 ' },
      { category: 'buy', districts: ['Quận 1', 'Quận 7'] },
    ],
    ['only commas and blanks send an empty list', { districts: ' , ,' }, { category: 'buy', districts: [] }],
    [
      'bedrooms, timeline and source as objects',
      { bedrooms_min: 2, timeline_urgency: 'soon', source_channel: 'zalo' },
      { category: 'buy', bedrooms: { min: 2 }, timeline: { urgency: 'soon' }, source: { channel: 'zalo' } },
    ],
    [
      'a rent customer with texts and lists',
      {
        category: 'rent',
        email: 'a@b.vn',
        occupation: 'Kỹ sư',
        age: 41,
        purpose: 'investment',
        notes: 'Gọi sau 6h\nthứ 7',
        property_types: ['villa'],
        location_types: ['mat_tien'],
      },
      {
        category: 'rent',
        email: 'a@b.vn',
        age: 41,
        occupation: 'Kỹ sư',
        property_types: ['villa'],
        location_types: ['mat_tien'],
        purpose: 'investment',
        notes: 'Gọi sau 6h\nthứ 7',
      },
    ],
    [
      'negative numbers and a minimum above the maximum go as entered',
      { budget_min: 5, budget_max: -1 },
      { category: 'buy', budget: { min: 5_000_000_000, max: -1_000_000_000 } },
    ],
  ])('%s', (_name, over, tags) => {
    expect(customerChanges(form(over)).tags).toEqual(tags)
  })

  it('sends name always, phone only when typed, and no tag the editor does not manage', () => {
    const client: Client = {
      ...bare,
      phone: '0901',
      tags: { interactions: [{ type: 'call' }], requirements: ['gần trường'], budget: { min: 1e9, max: 2e9, notes: 'vay' } },
    }
    expect(customerChanges(form({ name: '' }, client))).toEqual({
      name: '',
      phone: '0901',
      status: 'new',
      readiness: 'cold',
      tags: { category: 'buy', budget: { min: 1_000_000_000, max: 2_000_000_000 } },
    })
    expect(customerChanges(form({ phone: '' }, client))).not.toHaveProperty('phone')
  })
})
