// The customer editor's field table: which fields it has, in which part, with which values.
import type { Option } from './form_fields'
import { propertyTypeOptions, sourceChannelOptions, urgencyOptions } from './labels'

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
    values: [...propertyTypeOptions],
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
    values: [...urgencyOptions],
  },
  {
    part: 'source',
    key: 'source',
    kind: 'source',
    name: 'Nguồn lead',
    values: [...sourceChannelOptions],
  },
]

export const clientField = (key: string): ClientField => clientFieldSchema.find((field) => field.key === key)!
