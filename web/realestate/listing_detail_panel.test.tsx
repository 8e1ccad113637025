import { cleanup, fireEvent, screen, waitFor, within } from '@solidjs/testing-library'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { ListingDetailPanel } from './listing_detail_panel'
import { formatObjectField, listingGroups } from './listing_groups'
import { normalizeTagDef } from './tag_defs'
import { tagService } from './tag_service'
import { DIRECTORY, mountWithServer } from './test_mount'
import type { Listing, TagDef } from './types'

vi.mock('./prompt_handoff', () => ({ usePromptDraft: () => () => {} }))

const catalog: TagDef[] = [
  { key: 'property_type', name: 'Loại BĐS', type: 'enum', group: 'required', values: [{ key: 'house', label: 'Nhà phố' }] },
  { key: 'area', name: 'Diện tích', type: 'number', unit: 'm²', group: 'required' },
  { key: 'floors', name: 'Số tầng', type: 'number', group: 'size' },
  { key: 'commission_rate', name: 'Hoa hồng', type: 'number', unit: '%', group: 'business' },
  { key: 'district', name: 'Quận/Huyện', type: 'string', group: 'required' },
  { key: 'legal_status', name: 'Pháp lý', type: 'enum', group: 'legal', values: [{ key: 'so_hong', label: 'Sổ hồng' }] },
  { key: 'year_built', name: 'Năm xây dựng', type: 'number', group: 'legal' },
  { key: 'amenities', name: { en: 'Amenities' }, type: 'array', values: [{ key: 'pool', label: 'Hồ bơi' }] },
  { key: 'secret', name: 'Bí mật', type: 'string', hidden: true },
  {
    key: 'price_negotiation',
    name: 'Thương lượng giá',
    type: 'object',
    schema: { price: { name: 'Giá chốt', type: 'price' }, confidence: { name: 'Độ tin cậy', type: 'number' } },
  },
  {
    key: 'exclusivity',
    name: 'Độc quyền',
    type: 'object',
    schema: { type: { name: 'Hình thức', type: 'enum', values: [{ key: 'open', label: 'Không độc quyền' }] } },
  },
]

const listing = (tags: Record<string, unknown>, over: Partial<Listing> = {}): Listing => ({
  id: 1,
  code: 'Q7-1001',
  price: 2_300_000_000,
  status: 'active',
  tags,
  createdAt: new Date(2024, 2, 5).toISOString(),
  updatedAt: new Date(2024, 3, 6).getTime(),
  ...over,
})

async function show(l: Listing, callbacks: { onDelete?: () => Promise<unknown> } = {}) {
  tagService.drop(DIRECTORY)
  const mounted = mountWithServer({ 'GET /zelvo/tags/listings': { tags: catalog } }, () => (
    <ListingDetailPanel listing={l} onClose={() => {}} onUpdate={async () => {}} onDelete={callbacks.onDelete ?? (async () => {})} />
  ))
  await screen.findByText('Gợi ý hành động')
  return mounted
}
const sectionTexts = () => [...document.querySelectorAll('[data-slot="detail-section"] h3')].map((h) => h.textContent)

afterEach(() => {
  cleanup()
  document.body.replaceChildren()
})

describe('ListingDetailPanel', () => {
  it('lays out figures, location, condition, lists and seller details from the definitions', async () => {
    await show(
      listing({
        category: 'sale',
        property_type: 'house',
        area: 60,
        floors: 'nhiều',
        commission_rate: 2,
        district: 'Quận 7',
        legal_status: 'so_hong',
        year_built: 2015,
        amenities: ['pool', 'sauna'],
        secret: 'x',
        price_negotiation: { price: 2_300_000_000, confidence: 0.856 },
        exclusivity: { type: '' },
        notes: 'Dòng 1\nDòng 2',
      }),
    )
    expect(screen.getByText('Bán')).toBeTruthy()
    expect(screen.getByText('Nhà phố')).toBeTruthy()
    expect(screen.getByText('Đang bán')).toBeTruthy()
    expect(within(document.querySelector('[data-slot="detail-price"]')!).getByText('2.3 tỷ')).toBeTruthy()
    // A number that is no number is populated yet draws no box; business figures stay out.
    const figures = [...document.querySelectorAll('[data-slot="detail-figures"] [data-slot="value-box"]')].map((b) => b.textContent)
    expect(figures).toEqual(['Diện tích60 m²'])
    expect(sectionTexts()).toEqual(['Vị trí', 'Tình trạng & Pháp lý', 'Amenities', '💼 Thông tin người bán', 'Ghi chú'])
    expect(screen.getByText('Sổ hồng')).toBeTruthy()
    expect(screen.getByText('Hồ bơi')).toBeTruthy()
    expect(screen.getByText('sauna')).toBeTruthy()
    expect(screen.queryByText('x')).toBeNull()
    expect(document.querySelectorAll('[data-slot="seller-box"]')).toHaveLength(1)
    expect(screen.getByText('86%')).toBeTruthy()
    expect(document.querySelector('[data-slot="detail-notes"]')!.textContent).toBe('Dòng 1\nDòng 2')
    expect(document.querySelector('[data-slot="detail-dates"]')!.textContent).toBe('Tạo: 05/03/2024Cập nhật: 06/04/2024')
  })

  it('shows activity newest first, interested customers in stored order, and rent without a category', async () => {
    await show(
      listing({
        interactions: [
          {
            type: 'call',
            date: '2024-01-01',
            with_whom: 'owner',
            notes: 'lần đầu',
            outcome: 'positive',
            insights: { signals: ['cần bán'], price_hints: ['giảm 200tr'] },
          },
          { type: 'fax', date: '2024-02-01', outcome: 'weird' },
        ],
        viewings: [
          {
            client_name: 'Chị Lan',
            date: '2024-02-02',
            duration_minutes: 30,
            client_feedback: { interest_level: 'interested', likes: ['sáng'], dislikes: ['hẻm'], objections: ['giá'] },
            follow_up: { next_action: 'gửi hình' },
          },
        ],
        interested_clients: [
          { client_name: 'Anh Nam', interest_date: '2024-02-03', offered_price: 2_100_000_000, status: 'negotiating' },
          { client_name: 'Cô Hà', interest_date: '2024-02-04', status: 'vip' },
        ],
      }),
    )
    expect(screen.getByText('Cho Thuê')).toBeTruthy()
    const interactions = [...document.querySelectorAll('[data-slot="interaction"]')].map((e) => e.textContent)
    expect(interactions[0]).toContain('fax')
    expect(interactions[0]).toContain('weird')
    expect(interactions[1]).toContain('📞 Gọi điện')
    expect(interactions[1]).toContain('Với: Chủ nhà')
    expect(interactions[1]).toContain('Tích cực')
    expect(screen.getByText('📅 Lịch sử tương tác (2)')).toBeTruthy()
    expect(screen.getByText('👁️ Lịch sử xem nhà (1)')).toBeTruthy()
    expect(document.querySelector('[data-slot="viewing"]')!.textContent).toContain('Thời gian: 30 phút')
    expect(screen.getByText('+ sáng')).toBeTruthy()
    expect(screen.getByText('- hẻm')).toBeTruthy()
    expect(screen.getByText('⚠️ giá')).toBeTruthy()
    expect(screen.getByText('📌 gửi hình')).toBeTruthy()
    const interested = [...document.querySelectorAll('[data-slot="interested-client"]')].map((e) => e.textContent)
    expect(interested[0]).toContain('Anh Nam')
    expect(interested[0]).toContain('Trả giá: 2.1 tỷ')
    expect(interested[0]).toContain('Đang thương lượng')
    expect(interested[1]).toContain('vip')
  })

  it('asks before deleting, naming the listing, and hands the confirmation its action', async () => {
    const onDelete = vi.fn(async () => {})
    await show(listing({}), { onDelete })
    fireEvent.click(screen.getByText('Xoá'))
    expect(await screen.findByText('Xoá tin đăng?')).toBeTruthy()
    expect(screen.getByText('Bạn có chắc muốn xoá tin Q7-1001? Hành động này không thể hoàn tác.')).toBeTruthy()
    fireEvent.click(document.querySelector('[data-slot="confirm-delete-button"]')!)
    await waitFor(() => expect(onDelete).toHaveBeenCalledTimes(1))
  })
})

describe('detail panel blocks', () => {
  const defs = catalog.map(normalizeTagDef)
  it('puts each populated definition in its block', () => {
    const groups = listingGroups(defs)
    expect(groups.basic.map((d) => d.key)).toEqual(['area', 'floors'])
    expect(groups.location.map((d) => d.key)).toEqual(['district'])
    expect(groups.condition.map((d) => d.key)).toEqual(['legal_status', 'year_built'])
    expect(groups.objects.map((d) => d.key)).toEqual([])
    expect(groups.sellerIntent.map((d) => d.key)).toEqual(['price_negotiation', 'exclusivity'])
    expect(groups.arrays.map((d) => d.key)).toEqual(['amenities'])
  })

  it.each([
    ['confidence', { name: '', type: 'number' }, 0.856, '86%'],
    ['expected_price', { name: '', type: 'number' }, 2_300_000_000, '2.3 tỷ'],
    ['anything', { name: '', type: 'price' }, 850_000_000, '850 triệu'],
    ['kind', { name: '', type: 'enum', values: [{ key: 'a', label: '' }] }, 'a', 'a'],
    ['kind', { name: '', type: 'enum', values: [{ key: 'a', label: 'Ả' }] }, 'b', 'b'],
    ['size', { name: '', type: 'number' }, 12, '12'],
  ])('object field %s of %j shows %s', (key, field, value, text) => {
    expect(formatObjectField(key, field, value)).toBe(text)
  })
})
