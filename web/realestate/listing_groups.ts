// How the detail panel lays out a listing's tags: which definitions go into which block, the texts
// of object fields, and the label and colour tables of its activity lists.
import { formatPrice } from './format'
import { tagLabel, type NormalizedTagDef } from './tag_defs'
import type { Tone } from './chip'
import { ownEntry } from './labels'

const LOCATION_KEYS = ['address', 'district', 'ward', 'street', 'location_type', 'facing_direction']
const CONDITION_KEYS = ['legal_status', 'building_condition', 'furnishing_status', 'year_built']
const SELLER_KEYS = ['seller_profile', 'price_negotiation', 'exclusivity']
const ACTIVITY_KEYS = ['interactions', 'viewings', 'interested_clients']

export interface ListingGroups {
  basic: NormalizedTagDef[]
  location: NormalizedTagDef[]
  condition: NormalizedTagDef[]
  objects: NormalizedTagDef[]
  sellerIntent: NormalizedTagDef[]
  arrays: NormalizedTagDef[]
}

/** Groups of the populated definitions, each in catalogue order. */
export function listingGroups(populated: readonly NormalizedTagDef[]): ListingGroups {
  return {
    basic: populated.filter((d) => d.type === 'number' && d.key !== 'year_built' && d.group !== 'business'),
    location: populated.filter((d) => LOCATION_KEYS.includes(d.key)),
    condition: populated.filter((d) => CONDITION_KEYS.includes(d.key)),
    objects: populated.filter((d) => d.type === 'object' && !SELLER_KEYS.includes(d.key)),
    sellerIntent: populated.filter((d) => d.type === 'object' && SELLER_KEYS.includes(d.key)),
    arrays: populated.filter((d) => d.type === 'array' && !ACTIVITY_KEYS.includes(d.key)),
  }
}

/** The lines of an object tag, in schema order: [field name, text]; none when nothing is filled. */
export function objectFieldLines(def: NormalizedTagDef, stored: unknown): [string, string][] {
  if (!def.schema || !stored || typeof stored !== 'object' || Array.isArray(stored)) return []
  const values = stored as Record<string, unknown>
  const lines: [string, string][] = []
  for (const [key, field] of Object.entries(def.schema)) {
    const value = values[key]
    if (value === undefined || value === null || value === '') continue
    lines.push([field.name, formatObjectField(key, field, value)])
  }
  return lines
}

export function formatObjectField(key: string, field: { type: string; values?: { key: string; label: string }[] }, value: unknown): string {
  if (field.type === 'enum' && field.values?.length) {
    const label = tagLabel(field, String(value))
    return label === '' ? String(value) : label
  }
  if (field.type === 'price' || (field.type === 'number' && key.includes('price'))) return formatPrice(Number(value))
  if (field.type === 'number' && key === 'confidence') return `${Math.round(Number(value) * 100)}%`
  return String(value)
}

type Entry = [label: string, tone: Tone]
const lookup =
  (table: Record<string, Entry>, fallback: Tone) =>
  (value: string): Entry =>
    ownEntry(table, value) ?? [value, fallback]

const contactTypes: Record<string, string> = {
  call: '📞 Gọi điện',
  meeting: '🤝 Gặp mặt',
  message: '💬 Tin nhắn',
  site_visit: '🏠 Khảo sát',
  photo_session: '📸 Chụp ảnh',
  contract_sign: '📝 Ký HĐ',
}

export const contactType = (value: string) => ownEntry(contactTypes, value) ?? value

const whom: Record<string, string> = { owner: 'Chủ nhà', spouse: 'Vợ/Chồng', broker: 'Môi giới', family: 'Gia đình', other: 'Khác' }

export const withWhom = (value: string) => ownEntry(whom, value) ?? value

export const outcome = lookup(
  { positive: ['Tích cực', 'success'], neutral: ['Trung lập', 'plain'], negative: ['Tiêu cực', 'critical'] },
  'plain',
)

export const interestLevel = lookup(
  {
    very_interested: ['Rất thích', 'success'],
    interested: ['Quan tâm', 'info'],
    neutral: ['Bình thường', 'plain'],
    not_interested: ['Không thích', 'critical'],
  },
  'plain',
)

export const interestedStatus = lookup(
  {
    interested: ['Quan tâm', 'info'],
    viewing_scheduled: ['Đã hẹn xem', 'warning'],
    viewed: ['Đã xem', 'plain'],
    negotiating: ['Đang thương lượng', 'success'],
    offer_made: ['Đã trả giá', 'success'],
    rejected: ['Từ chối', 'critical'],
    lost: ['Mất khách', 'critical'],
  },
  'info',
)
