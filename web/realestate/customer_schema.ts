// The customer's fixed vocabulary: statuses, readiness levels and the editor's field table, with
// the labels and tints every customer view shows them in.
import type { Tone } from './chip'
import type { Option } from './form_fields'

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

export type ClientFieldKind =
  'enum' | 'budget' | 'text' | 'number' | 'multiselect' | 'list' | 'notes' | 'area' | 'bedrooms' | 'timeline' | 'source'

export interface ClientField {
  part: 'required' | 'budget' | 'optional' | 'area' | 'bedrooms' | 'timeline' | 'source'
  key: string
  kind: ClientFieldKind
  name: string
  values?: Option[]
}

export const clientFieldSchema: readonly ClientField[] = [
  {
    part: 'required',
    key: 'category',
    kind: 'enum',
    name: 'Nhu cầu',
    values: [
      { key: 'buy', label: 'Mua' },
      { key: 'rent', label: 'Thuê' },
    ],
  },
  { part: 'budget', key: 'budget', kind: 'budget', name: 'Ngân sách' },
  { part: 'optional', key: 'email', kind: 'text', name: 'Email' },
  { part: 'optional', key: 'age', kind: 'number', name: 'Tuổi' },
  { part: 'optional', key: 'occupation', kind: 'text', name: 'Nghề nghiệp' },
  {
    part: 'optional',
    key: 'property_types',
    kind: 'multiselect',
    name: 'Loại BĐS mong muốn',
    values: [
      { key: 'house', label: 'Nhà phố' },
      { key: 'apartment', label: 'Căn hộ' },
      { key: 'villa', label: 'Biệt thự' },
      { key: 'land', label: 'Đất nền' },
      { key: 'shophouse', label: 'Shophouse' },
      { key: 'office', label: 'Văn phòng' },
      { key: 'warehouse', label: 'Kho xưởng' },
    ],
  },
  { part: 'optional', key: 'districts', kind: 'list', name: 'Quận/Huyện (cách nhau bởi dấu phẩy)' },
  {
    part: 'optional',
    key: 'location_types',
    kind: 'multiselect',
    name: 'Vị trí',
    values: [
      { key: 'mat_tien', label: 'Mặt tiền' },
      { key: 'hem_xe_hoi', label: 'Hẻm xe hơi' },
      { key: 'hem_xe_may', label: 'Hẻm xe máy' },
      { key: 'hem_nho', label: 'Hẻm nhỏ' },
    ],
  },
  {
    part: 'optional',
    key: 'purpose',
    kind: 'enum',
    name: 'Mục đích',
    values: [
      { key: 'residence', label: 'Để ở' },
      { key: 'investment', label: 'Đầu tư' },
      { key: 'business', label: 'Kinh doanh' },
      { key: 'office', label: 'Văn phòng' },
      { key: 'rental', label: 'Cho thuê lại' },
    ],
  },
  { part: 'optional', key: 'notes', kind: 'notes', name: 'Ghi chú' },
  { part: 'area', key: 'area', kind: 'area', name: 'Diện tích mong muốn' },
  { part: 'bedrooms', key: 'bedrooms', kind: 'bedrooms', name: 'Phòng ngủ' },
  {
    part: 'timeline',
    key: 'timeline',
    kind: 'timeline',
    name: 'Thời gian',
    values: [
      { key: 'urgent', label: 'Rất gấp' },
      { key: 'soon', label: 'Sớm' },
      { key: 'flexible', label: 'Linh hoạt' },
      { key: 'exploring', label: 'Đang tìm hiểu' },
    ],
  },
  {
    part: 'source',
    key: 'source',
    kind: 'source',
    name: 'Nguồn lead',
    values: [
      { key: 'facebook', label: 'Facebook' },
      { key: 'zalo', label: 'Zalo' },
      { key: 'website', label: 'Website' },
      { key: 'batdongsan', label: 'Cổng BĐS' },
      { key: 'referral', label: 'Giới thiệu' },
      { key: 'walk_in', label: 'Khách vãng lai' },
      { key: 'call_in', label: 'Gọi đến' },
      { key: 'other', label: 'Khác' },
    ],
  },
]

export const clientField = (key: string): ClientField => clientFieldSchema.find((field) => field.key === key)!

/** A status outside the six is shown as it is. */
export function clientStatusLabel(status: string): string {
  return clientStatusOptions.find((option) => option.value === status)?.label ?? status
}

const statusDots: Record<string, string> = {
  new: 'bg-icon-info-base',
  active: 'bg-icon-success-base',
  negotiating: 'bg-icon-warning-base',
  closed_won: 'bg-icon-success-base',
  closed_lost: 'bg-icon-critical-base',
}

/** The class of a status's dot; inactive and unknown statuses take the neutral icon colour. */
export const clientStatusDot = (status: string): string => statusDots[status] ?? 'bg-icon-weak-base'

const readinessBadges: Record<string, [string, Tone]> = {
  hot: ['🔥 Hot', 'critical'],
  warm: ['🟡 Warm', 'warning'],
  cold: ['🔵 Cold', 'info'],
}

/** The badge of a readiness level: its label and tint; an unknown level is shown as it is, in the info tint. */
export function readinessBadge(readiness: string): [string, Tone] {
  return readinessBadges[readiness] ?? [readiness, 'info']
}
