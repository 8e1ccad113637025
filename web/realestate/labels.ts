// The words and colours every real-estate view shows for a stored value: sale or rent, listing and
// customer statuses, readiness, property types, lead sources and urgency. A value outside a table
// is shown as it is stored.
import type { Tone } from './chip'
import type { Option } from './form_fields'

/**
 * The entry a table holds under the key itself. Stored values are foreign text: one named like an
 * object member ("constructor", "toString") is no entry of the table.
 */
export function ownEntry<T>(table: Readonly<Record<string, T>>, key: string): T | undefined {
  return Object.hasOwn(table, key) ? table[key] : undefined
}

const labelOf = (options: readonly Option[], key: unknown): string => {
  const text = key === undefined || key === null ? '' : String(key)
  return options.find((option) => option.key === text)?.label ?? text
}

// ---------- sale or rent ----------

export const isSale = (category: unknown): boolean => category === 'sale'

/** The kind as the tables show it: "Bán" for sale, "Thuê" for anything else. */
export function categoryBadge(category: unknown): { label: string; tone: Tone } {
  return isSale(category) ? { label: 'Bán', tone: 'success' } : { label: 'Thuê', tone: 'info' }
}

/** The kind as the listing's detail panel shows it: "Bán" for sale, "Cho Thuê" for anything else. */
export function categoryChip(category: unknown): { label: string; tone: Tone } {
  return isSale(category) ? { label: 'Bán', tone: 'success' } : { label: 'Cho Thuê', tone: 'info' }
}

/** The listings tab's category select; the empty value is no category. */
export const listingsCategoryOptions: readonly Option[] = [
  { key: '', label: 'Tất cả' },
  { key: 'sale', label: 'Bán' },
  { key: 'rent', label: 'Cho Thuê' },
]

/** The explore drawer's category select, which writes the rent option in lower case. */
export const exploreCategoryOptions: readonly Option[] = [
  { key: '', label: 'Tất cả' },
  { key: 'sale', label: 'Bán' },
  { key: 'rent', label: 'Cho thuê' },
]

// ---------- listings ----------

export const listingStatusOptions = [
  { value: 'active', label: 'Đang bán' },
  { value: 'inactive', label: 'Tạm ẩn' },
  { value: 'sold', label: 'Đã bán' },
  { value: 'rented', label: 'Đã thuê' },
] as const

/** The label of a listing status; a status outside the four is shown as it is. */
export function listingStatusLabel(status: string): string {
  return listingStatusOptions.find((option) => option.value === status)?.label ?? status
}

/** The listings tab's status select, in its own order; the empty value is every status. */
export const listingStatusFilterOptions: readonly Option[] = [
  { key: '', label: 'Tất cả trạng thái' },
  ...['active', 'sold', 'rented', 'inactive'].map((key) => ({ key, label: listingStatusLabel(key) })),
]

const listingStatusDots: Record<string, string> = {
  active: 'bg-icon-success-base',
  sold: 'bg-icon-critical-base',
  rented: 'bg-icon-warning-base',
}

/** The class of a listing status's dot; inactive and unknown statuses take the neutral icon colour. */
export const listingStatusDot = (status: string): string => ownEntry(listingStatusDots, status) ?? 'bg-icon-weak-base'

export const propertyTypeOptions: readonly Option[] = [
  { key: 'house', label: 'Nhà phố' },
  { key: 'apartment', label: 'Căn hộ' },
  { key: 'villa', label: 'Biệt thự' },
  { key: 'land', label: 'Đất nền' },
  { key: 'shophouse', label: 'Shophouse' },
  { key: 'office', label: 'Văn phòng' },
  { key: 'warehouse', label: 'Kho xưởng' },
]

/** A property type's label in the tables; "—" when there is none. */
export function propertyTypeLabel(value: unknown): string {
  if (value === undefined || value === null || value === '') return '—'
  return labelOf(propertyTypeOptions, value)
}

// ---------- customers ----------

export const clientStatusOptions = [
  { value: 'new', label: 'Mới' },
  { value: 'active', label: 'Đang tư vấn' },
  { value: 'negotiating', label: 'Đang thương lượng' },
  { value: 'closed_won', label: 'Chốt thành công' },
  { value: 'closed_lost', label: 'Không chốt' },
  { value: 'inactive', label: 'Không hoạt động' },
] as const

export const clientReadinessOptions = [
  { value: 'cold', label: 'Cold - Mới liên hệ' },
  { value: 'warm', label: 'Warm - Quan tâm' },
  { value: 'hot', label: 'Hot - Sẵn sàng mua' },
] as const

/** A status outside the six is shown as it is. */
export function clientStatusLabel(status: string): string {
  return clientStatusOptions.find((option) => option.value === status)?.label ?? status
}

/** The customers tab's status select; "all" is every status, and inactive has no option of its own. */
export const clientStatusFilterOptions: readonly Option[] = [
  { key: 'all', label: 'Tất cả trạng thái' },
  ...['new', 'active', 'negotiating', 'closed_won', 'closed_lost'].map((key) => ({ key, label: clientStatusLabel(key) })),
]

const clientStatusDots: Record<string, string> = {
  new: 'bg-icon-info-base',
  active: 'bg-icon-success-base',
  negotiating: 'bg-icon-warning-base',
  closed_won: 'bg-icon-success-base',
  closed_lost: 'bg-icon-critical-base',
}

/** The class of a status's dot; inactive and unknown statuses take the neutral icon colour. */
export const clientStatusDot = (status: string): string => ownEntry(clientStatusDots, status) ?? 'bg-icon-weak-base'

const readinessBadges: Record<string, [string, Tone]> = {
  hot: ['🔥 Hot', 'critical'],
  warm: ['🟡 Warm', 'warning'],
  cold: ['🔵 Cold', 'info'],
}

/** The badge of a readiness level: its label and tint; an unknown level is shown as it is, in the info tint. */
export function readinessBadge(readiness: string): [string, Tone] {
  return ownEntry(readinessBadges, readiness) ?? [readiness, 'info']
}

/** The customers tab's readiness select; "all" is every level. */
export const readinessFilterOptions: readonly Option[] = [
  { key: 'all', label: 'Tất cả độ nóng' },
  ...['hot', 'warm', 'cold'].map((key) => ({ key, label: readinessBadge(key)[0] })),
]

const clientInteractionTypes: Record<string, string> = {
  call: '📞 Gọi điện',
  meeting: '🤝 Gặp mặt',
  message: '💬 Nhắn tin',
  email: '📧 Email',
  viewing: '🏠 Xem nhà',
}

/** The label of a customer contact's type; another type is shown as it is. */
export const clientInteractionType = (type: string): string => ownEntry(clientInteractionTypes, type) ?? type

export const urgencyOptions: readonly Option[] = [
  { key: 'urgent', label: 'Rất gấp' },
  { key: 'soon', label: 'Sớm' },
  { key: 'flexible', label: 'Linh hoạt' },
  { key: 'exploring', label: 'Đang tìm hiểu' },
]

export const sourceChannelOptions: readonly Option[] = [
  { key: 'facebook', label: 'Facebook' },
  { key: 'zalo', label: 'Zalo' },
  { key: 'website', label: 'Website' },
  { key: 'batdongsan', label: 'Cổng BĐS' },
  { key: 'referral', label: 'Giới thiệu' },
  { key: 'walk_in', label: 'Khách vãng lai' },
  { key: 'call_in', label: 'Gọi đến' },
  { key: 'other', label: 'Khác' },
]
