import { cleanup, fireEvent, screen, waitFor } from '@solidjs/testing-library'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { CustomerDetailPanel, type CustomerDetailPanelProps } from './customer_detail_panel'
import { mountWithServer } from './test_mount'
import type { Client } from './types'

vi.mock('./prompt_handoff', () => ({ usePromptDraft: () => () => {} }))

const customer = (tags: Record<string, unknown>, over: Partial<Client> = {}): Client => ({
  id: 9,
  name: 'Chị Lan',
  status: 'active',
  readiness: 'hot',
  tags,
  createdAt: new Date(2024, 2, 5).toISOString(),
  updatedAt: new Date(2024, 3, 6).getTime(),
  ...over,
})

async function show(client: Client, callbacks: Partial<CustomerDetailPanelProps> = {}) {
  const props = { onClose: vi.fn(), onUpdate: vi.fn(async () => {}), onDelete: vi.fn(async () => {}), ...callbacks }
  mountWithServer({}, () => <CustomerDetailPanel client={client} {...props} />)
  await screen.findByText('Gợi ý hành động')
  return props
}

const texts = (css: string) => [...document.querySelectorAll(css)].map((e) => e.textContent)
const sections = () => texts('[data-slot="detail-section"] h3')

afterEach(() => {
  cleanup()
  document.body.replaceChildren()
})

describe('CustomerDetailPanel', () => {
  it('a customer with empty tags shows the header, badges, four empty fields, suggestions and dates, and nothing else', async () => {
    await show(customer({}))
    expect(texts('[data-slot="detail-name"], [data-slot="detail-phone"]')).toEqual(['Chị Lan', 'Chưa có SĐT'])
    expect(texts('[data-slot="detail-readiness"], [data-slot="detail-status"]')).toEqual(['🔥 Hot', 'Đang tư vấn'])
    expect(texts('[data-slot="detail-field"]')).toEqual(['Email—', 'Tuổi—', 'Nghề nghiệp—', 'Nguồn—'])
    expect(document.querySelector('[data-slot="detail-budget"]')).toBeNull()
    expect(sections()).toEqual([])
    expect(screen.getByText('Tổng hợp thông tin của Chị Lan')).toBeTruthy()
    expect(texts('[data-slot="detail-dates"] span')).toEqual(['Tạo: 05/03/2024', 'Cập nhật: 06/04/2024'])
  })

  it('lays out every section in order, with the history newest first', async () => {
    await show(
      customer(
        {
          budget: { min: 800_000_000, max: 1_200_000_000, notes: 'Vay ngân hàng 50%' },
          age: 0,
          email: 'lan@example.com',
          source: { channel: 'walk_in', first_message: 'Chào anh,\ncòn căn Q7 không?' },
          timeline: { urgency: 'urgent', deadline: 'Trước Tết' },
          decision_process: { main_contact: 'Chị Lan', decision_maker: 'Chồng' },
          requirements: ['2 phòng ngủ'],
          preferences: ['Gần trường'],
          dealbreakers: ['Hẻm nhỏ'],
          notes: 'Gọi sau 18h',
          interactions: [
            { type: 'call', date: '2024-03-01T09:05:00', summary: 'Gọi lần đầu', listing_codes: ['Q7-1001'] },
            { type: 'viewing', date: '2024-03-03T15:30:00', insights: { signals: ['Thích ban công'], objections: ['Giá cao'] } },
            { type: 'fax', date: 'not a date', notes: 'Ghi chú riêng' },
          ],
        },
        { phone: '0903 111 222', readiness: 'lukewarm', status: 'archived' },
      ),
    )
    expect(texts('[data-slot="detail-phone"], [data-slot="detail-readiness"], [data-slot="detail-status"]')).toEqual([
      '0903 111 222',
      'lukewarm',
      'archived',
    ])
    expect(document.querySelector('[data-slot="detail-budget"]')?.textContent).toBe('Ngân sách800 triệu - 1.2 tỷVay ngân hàng 50%')
    expect(texts('[data-slot="detail-fields"] [data-slot="detail-field"]')).toEqual([
      'Emaillan@example.com',
      'Tuổi0',
      'Nghề nghiệp—',
      'Nguồnwalk_in',
    ])
    expect(sections()).toEqual([
      'Tiến độ',
      'Quy trình quyết định',
      'Yêu cầu',
      'Ưu tiên',
      'Không chấp nhận',
      'Ghi chú',
      'Lịch sử tương tác (3)',
      'Tin nhắn đầu tiên',
    ])
    // Stored keys that have a label table are shown by their labels.
    expect(texts('[data-slot="detail-section"] [data-slot="detail-field"]').slice(0, 2)).toEqual(['Độ gấpurgent', 'DeadlineTrước Tết'])
    const entries = [...document.querySelectorAll('[data-slot="interaction"]')]
    expect(entries.map((e) => e.firstElementChild!.firstElementChild!.textContent)).toEqual(['fax', '🏠 Xem nhà', '📞 Gọi điện'])
    expect(entries[0].querySelector('[data-slot="interaction-date"]')!.textContent).toBe('—')
    expect(entries[2].querySelector('[data-slot="interaction-date"]')!.textContent).toBe('09:05 01/03/2024')
    expect(entries.map((e) => e.querySelector('[data-slot="interaction-summary"]')?.textContent ?? null)).toEqual([
      null,
      null,
      'Gọi lần đầu',
    ])
    expect(entries.map((e) => e.querySelectorAll('[data-component="re-chip"]').length)).toEqual([0, 2, 1])
  })

  it('edits through the editor, asks before deleting, and closes on the cross', async () => {
    const props = await show(customer({ category: 'rent' }))
    fireEvent.click(screen.getByText('Sửa'))
    await screen.findByText('Sửa khách hàng: Chị Lan')
    fireEvent.click(screen.getByText('Lưu'))
    await waitFor(() =>
      expect(props.onUpdate).toHaveBeenCalledWith({ name: 'Chị Lan', status: 'active', readiness: 'hot', tags: { category: 'rent' } }),
    )

    await waitFor(() => expect(screen.queryByText('Sửa khách hàng: Chị Lan')).toBeNull())
    fireEvent.click(screen.getByText('Xoá'))
    expect(await screen.findByText('Bạn có chắc muốn xoá khách hàng Chị Lan? Hành động này không thể hoàn tác.')).toBeTruthy()
    fireEvent.click(document.querySelector('[data-slot="confirm-delete-button"]')!)
    await waitFor(() => expect(props.onDelete).toHaveBeenCalledTimes(1))

    fireEvent.click(screen.getByLabelText('Đóng'))
    expect(props.onClose).toHaveBeenCalledTimes(1)
  })
})
