// The customer editor's form as plain data: its start values from a customer, which optional
// fields it shows, and the changes it hands to its owner.
import { billionsToVnd, vndToBillions } from './format'
import type { Client, ClientChanges } from './types'

export interface CustomerForm {
  name: string
  phone: string
  status: string
  readiness: string
  category: string
  budget_min: number
  budget_max: number
  email: string
  age: number
  occupation: string
  property_types: string[]
  districts: string
  location_types: string[]
  purpose: string
  notes: string
  area_min: number
  area_max: number
  bedrooms_min: number
  timeline_urgency: string
  source_channel: string
  /**
   * The optional keys shown in this opening of the dialog: those that held a value when it opened and
   * those the user added. A shown field stays until the dialog closes, also once emptied.
   */
  visibleOptional: string[]
  saving: boolean
  error: string
}

/** The optional keys in the order their fields and "+" buttons appear. */
export const optionalKeys = [
  'email',
  'age',
  'occupation',
  'property_types',
  'districts',
  'location_types',
  'purpose',
  'notes',
  'area',
  'bedrooms',
  'timeline',
  'source',
] as const
export type OptionalKey = (typeof optionalKeys)[number]

type Bag = Record<string, unknown>
const bag = (value: unknown): Bag => (value && typeof value === 'object' && !Array.isArray(value) ? (value as Bag) : {})
const text = (value: unknown): string => (typeof value === 'string' ? value : '')
const number = (value: unknown): number => {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : 0
  return Number.isFinite(n) ? n : 0
}
const keys = (value: unknown): string[] => (Array.isArray(value) ? value.map(String) : [])

function districtsText(value: unknown): string {
  if (Array.isArray(value)) return value.map(String).join(', ')
  return text(value)
}

export function customerFormFrom(client: Client): CustomerForm {
  const form = storedValues(client)
  return { ...form, visibleOptional: optionalKeys.filter((key) => hasValue(key, form)) }
}

function storedValues(client: Client): CustomerForm {
  const tags = bag(client.tags)
  const budget = bag(tags.budget)
  const area = bag(tags.area)
  return {
    name: text(client.name),
    phone: text(client.phone),
    status: client.status || 'new',
    readiness: client.readiness || 'cold',
    category: text(tags.category) || 'buy',
    budget_min: vndToBillions(number(budget.min)),
    budget_max: vndToBillions(number(budget.max)),
    email: text(tags.email),
    age: number(tags.age),
    occupation: text(tags.occupation),
    property_types: keys(tags.property_types),
    districts: districtsText(tags.districts),
    location_types: keys(tags.location_types),
    purpose: text(tags.purpose),
    notes: text(tags.notes),
    area_min: number(area.min),
    area_max: number(area.max),
    bedrooms_min: number(bag(tags.bedrooms).min),
    timeline_urgency: text(bag(tags.timeline).urgency),
    source_channel: text(bag(tags.source).channel),
    visibleOptional: [],
    saving: false,
    error: '',
  }
}

export function hasValue(key: OptionalKey, form: CustomerForm): boolean {
  switch (key) {
    case 'age':
      return form.age !== 0
    case 'property_types':
    case 'location_types':
      return form[key].length > 0
    case 'area':
      return form.area_min !== 0 || form.area_max !== 0
    case 'bedrooms':
      return form.bedrooms_min !== 0
    case 'timeline':
      return form.timeline_urgency !== ''
    case 'source':
      return form.source_channel !== ''
    default:
      return form[key] !== ''
  }
}

/**
 * Shown when it held a value as the dialog opened or the user added it. Emptying a field does not
 * hide it: it would vanish under the caret and take the next keys with it.
 */
export const isShown = (key: OptionalKey, form: CustomerForm) => form.visibleOptional.includes(key)

/** The text split at every comma, each piece trimmed, empty pieces dropped. */
export function splitDistricts(value: string): string[] {
  return value
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '')
}

/**
 * What the editor sends: every field it manages, each left out (not sent empty) when it holds
 * nothing, hidden fields included. Money goes as whole VND.
 */
export function customerChanges(form: CustomerForm): ClientChanges {
  const tags: Bag = { category: form.category }
  if (form.budget_min !== 0 || form.budget_max !== 0) {
    tags.budget = { min: billionsToVnd(form.budget_min), max: billionsToVnd(form.budget_max) }
  }
  if (form.email !== '') tags.email = form.email
  if (form.age !== 0) tags.age = form.age
  if (form.occupation !== '') tags.occupation = form.occupation
  if (form.property_types.length > 0) tags.property_types = [...form.property_types]
  if (form.districts !== '') tags.districts = splitDistricts(form.districts)
  if (form.location_types.length > 0) tags.location_types = [...form.location_types]
  if (form.purpose !== '') tags.purpose = form.purpose
  if (form.notes !== '') tags.notes = form.notes
  if (form.area_min !== 0 || form.area_max !== 0) {
    const area: Bag = {}
    if (form.area_min !== 0) area.min = form.area_min
    if (form.area_max !== 0) area.max = form.area_max
    tags.area = area
  }
  if (form.bedrooms_min !== 0) tags.bedrooms = { min: form.bedrooms_min }
  if (form.timeline_urgency !== '') tags.timeline = { urgency: form.timeline_urgency }
  if (form.source_channel !== '') tags.source = { channel: form.source_channel }

  return {
    name: form.name,
    ...(form.phone !== '' ? { phone: form.phone } : {}),
    status: form.status,
    readiness: form.readiness,
    tags,
  }
}
