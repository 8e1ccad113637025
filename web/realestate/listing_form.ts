// The listing editor's form as plain data: its start values from a listing and the tag
// definitions, which optional tags it shows, and the changes it hands to its owner.
import { billionsToVnd, vndToBillions } from './format'
import type { NormalizedTagDef } from './tag_defs'
import type { Listing, ListingChanges } from './types'

export type FormValues = Record<string, unknown>

export const isEditable = (def: NormalizedTagDef) => !def.hidden && def.editable !== false
export const hasSchema = (def: NormalizedTagDef) => def.type === 'object' && !!def.schema && typeof def.schema === 'object'
export const fieldKey = (tag: string, field: string) => `${tag}_${field}`

const absent = (value: unknown) => value === undefined || value === null

export function initialTagValue(def: NormalizedTagDef, tags: Record<string, unknown>): unknown {
  const stored = tags[def.key]
  if (def.type === 'object') return absent(stored) ? {} : stored
  if (def.type === 'array') return absent(stored) ? [] : stored
  if (def.key === 'width') return !absent(stored) ? stored : !absent(tags.frontage) ? tags.frontage : 0
  if (def.key === 'length') return !absent(stored) ? stored : !absent(tags.depth) ? tags.depth : 0
  if (def.type === 'number') return absent(stored) ? 0 : stored
  return absent(stored) ? '' : stored
}

/** The form before the definitions arrive. */
export function baseValues(listing: Listing): FormValues {
  return {
    price: vndToBillions(Number(listing.price) || 0),
    status: listing.status || 'active',
    visibleOptional: [] as string[],
    saving: false,
    error: '',
  }
}

/**
 * Every start value, once the definitions have arrived. `visibleOptional` starts with the optional
 * tags that hold a value: a shown tag stays shown until the dialog closes, also once emptied, so
 * which tags are shown never depends on what is being typed.
 */
export function startValues(listing: Listing, defs: readonly NormalizedTagDef[]): FormValues {
  const tags = (listing.tags ?? {}) as Record<string, unknown>
  const values = baseValues(listing)
  for (const def of defs.filter(isEditable)) {
    if (hasSchema(def)) {
      const stored = (tags[def.key] ?? {}) as Record<string, unknown>
      for (const field of Object.keys(def.schema!)) {
        const value = typeof stored === 'object' ? stored[field] : undefined
        values[fieldKey(def.key, field)] = absent(value) ? '' : value
      }
    } else {
      values[def.key] = initialTagValue(def, tags)
    }
  }
  values.visibleOptional = optionalTags(defs)
    .filter((def) => isFilled(def, values))
    .map((def) => def.key)
  return values
}

const emptyValue = (value: unknown) => absent(value) || value === '' || value === 0

export function isFilled(def: NormalizedTagDef, values: FormValues): boolean {
  if (hasSchema(def)) return Object.keys(def.schema!).some((field) => !emptyValue(values[fieldKey(def.key, field)]))
  if (def.type === 'array') return Array.isArray(values[def.key]) && (values[def.key] as unknown[]).length > 0
  return !emptyValue(values[def.key])
}

export interface EditorSections {
  required: NormalizedTagDef[]
  shownOptional: NormalizedTagDef[]
  addable: NormalizedTagDef[]
}

const optionalTags = (defs: readonly NormalizedTagDef[]) =>
  defs.filter((def) => isEditable(def) && def.group !== 'required' && def.group !== 'meta')

/** The sections' tags, from the keys of the shown optional tags (`visibleOptional`), not from the values. */
export function editorSections(defs: readonly NormalizedTagDef[], visibleOptional: readonly string[]): EditorSections {
  const optional = optionalTags(defs)
  return {
    required: defs.filter((def) => isEditable(def) && def.group === 'required'),
    shownOptional: optional.filter((def) => visibleOptional.includes(def.key)),
    addable: optional.filter((def) => !visibleOptional.includes(def.key)),
  }
}

/** Exactly `price` (whole VND), `status` and the tags that hold a value. */
export function listingChanges(defs: readonly NormalizedTagDef[], values: FormValues): ListingChanges {
  const tags: Record<string, unknown> = {}
  for (const def of defs.filter(isEditable)) {
    if (hasSchema(def)) {
      const object: Record<string, unknown> = {}
      for (const field of Object.keys(def.schema!)) {
        const value = values[fieldKey(def.key, field)]
        if (!absent(value) && value !== '') object[field] = value
      }
      if (Object.keys(object).length > 0) tags[def.key] = object
    } else if (def.type === 'array') {
      const list = values[def.key]
      if (Array.isArray(list) && list.length > 0) tags[def.key] = list
    } else if (!emptyValue(values[def.key])) {
      tags[def.key] = values[def.key]
    }
  }
  return { price: billionsToVnd(Number(values.price) || 0), status: String(values.status), tags }
}

/** Adds the key when it is missing and removes it when present, keeping the order of the others. */
export function toggled(list: unknown, key: string): string[] {
  const current = Array.isArray(list) ? (list as string[]) : []
  return current.includes(key) ? current.filter((k) => k !== key) : [...current, key]
}
