// Tag definitions as display-ready text, and the rules for reading tag values through them.
import type { LocalizedText, TagDef, TagField, TagValue } from './types'

/** Vietnamese first whatever the interface language, then English, else the empty text. */
export function localizeText(text: LocalizedText | null | undefined): string {
  if (text === undefined || text === null || text === '') return ''
  if (typeof text === 'string') return text
  if (typeof text !== 'object') return ''
  if (typeof text.vi === 'string' && text.vi !== '') return text.vi
  if (typeof text.en === 'string' && text.en !== '') return text.en
  return ''
}

/** A definition whose name, description, value labels and schema texts are plain text. */
export interface NormalizedTagDef extends Omit<TagDef, 'name' | 'description' | 'values' | 'schema'> {
  name: string
  description?: string
  values?: { key: string; label: string }[]
  schema?: Record<string, NormalizedTagField>
}

export interface NormalizedTagField extends Omit<TagField, 'name' | 'values'> {
  name: string
  values?: { key: string; label: string }[]
}

// A catalogue from another server may be malformed: values that are not a list count as none.
const normalizeValues = (values: TagValue[] | undefined) =>
  Array.isArray(values) ? values.filter((v) => v && typeof v === 'object').map((v) => ({ ...v, label: localizeText(v.label) })) : undefined

function normalizeField(field: TagField): NormalizedTagField {
  const { name, values, ...rest } = field ?? ({} as TagField)
  const out: NormalizedTagField = { ...rest, name: localizeText(name) }
  const list = normalizeValues(values)
  if (list) out.values = list
  return out
}

/** Keys, types, units, groups, flags and the order of definitions, values and fields stay as they are. */
export function normalizeTagDef(def: TagDef): NormalizedTagDef {
  const { name, description, values, schema, ...rest } = def
  const out: NormalizedTagDef = { ...rest, name: localizeText(name) }
  if (description !== undefined) out.description = localizeText(description)
  const list = normalizeValues(values as TagValue[])
  if (list) out.values = list
  if (schema && typeof schema === 'object' && !Array.isArray(schema)) {
    out.schema = Object.fromEntries(Object.entries(schema).map(([key, field]) => [key, normalizeField(field)]))
  }
  return out
}

/** The label of the value with that key; the key itself when the definition has no such value. */
export function tagLabel(def: { values?: { key: string; label: string }[] } | undefined, key: string): string {
  const found = def?.values?.find((v) => v.key === key)
  return found ? found.label : key
}

/** The display text of a tag value, or undefined when there is nothing to show. */
export function formatTagValue(def: NormalizedTagDef, value: unknown): string | undefined {
  if (value === undefined || value === null || value === '') return undefined
  if (def.type === 'enum') return tagLabel(def, String(value))
  if (def.type === 'number') {
    const n = Number(value)
    if (typeof value === 'boolean' || Number.isNaN(n)) return undefined
    return def.unit ? `${String(n)} ${def.unit}` : String(n)
  }
  return String(value)
}

/** Absent for the detail panel: nothing, "", 0, [] and {}. */
export function hasTagValue(value: unknown): boolean {
  if (value === undefined || value === null || value === '' || value === 0) return false
  if (Array.isArray(value)) return value.length > 0
  if (typeof value === 'object') return Object.keys(value as object).length > 0
  return true
}

export function populatedTags(defs: readonly NormalizedTagDef[], tags: Record<string, unknown> | undefined): NormalizedTagDef[] {
  const values = tags ?? {}
  return defs.filter((def) => !def.hidden && hasTagValue(values[def.key]))
}
