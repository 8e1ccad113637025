import { cleanup, fireEvent, screen, waitFor } from '@solidjs/testing-library'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { useDialog } from '../shell/dialog'
import { CustomerEditor } from './customer_editor'
import { deferred, mountWithServer, quiet } from './test_mount'
import type { Client } from './types'

async function open(client: Client, onSave: (changes: unknown) => Promise<unknown>) {
  let dialog: ReturnType<typeof useDialog> | undefined
  mountWithServer({}, () => {
    dialog = useDialog()
    return null
  })
  await waitFor(() => expect(dialog).toBeDefined())
  dialog!.show(() => <CustomerEditor client={client} onSave={onSave} />)
  await screen.findByText(`Sửa khách hàng: ${client.name}`)
}

const input = (name: string) => document.querySelector(`[data-component="customer-editor"] [name="${name}"]`) as HTMLInputElement | null
const type = (name: string, text: string) => fireEvent.input(input(name)!, { target: { value: text } })
const shownChoice = (name: string) => document.querySelector(`[data-name="${name}"] [data-slot="select-select-trigger-value"]`)?.textContent
const addButtons = () => [...document.querySelectorAll('[data-slot="add-field"]')].map((b) => b.textContent)
const save = () => fireEvent.click(screen.getByText('Lưu'))

afterEach(() => {
  cleanup()
  document.body.replaceChildren()
  vi.restoreAllMocks()
})

describe('CustomerEditor', () => {
  it('opens a bare customer as a new, cold buyer with twelve fields to add, and saves only the category', async () => {
    const onSave = vi.fn(async () => {})
    await open({ id: 1, name: 'Anh Minh' } as Client, onSave)
    expect([shownChoice('status'), shownChoice('readiness'), shownChoice('category')]).toEqual(['Mới', 'Cold - Mới liên hệ', 'Mua'])
    expect(screen.queryByText('Thông tin thêm')).toBeNull()
    expect(addButtons()).toEqual([
      '+ Email',
      '+ Tuổi',
      '+ Nghề nghiệp',
      '+ Loại BĐS mong muốn',
      '+ Quận/Huyện (cách nhau bởi dấu phẩy)',
      '+ Vị trí',
      '+ Mục đích',
      '+ Ghi chú',
      '+ Diện tích mong muốn',
      '+ Phòng ngủ',
      '+ Thời gian',
      '+ Nguồn lead',
    ])
    save()
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(1))
    expect(onSave).toHaveBeenCalledWith({ name: 'Anh Minh', status: 'new', readiness: 'cold', tags: { category: 'buy' } })
    await waitFor(() => expect(screen.queryByText('Sửa khách hàng: Anh Minh')).toBeNull())
  })

  it('shows the stored values, keeps a field the user empties, and sends what was typed', async () => {
    const onSave = vi.fn(async () => {})
    await open(
      {
        id: 2,
        name: 'Chị Lan',
        phone: '0903 111 222',
        status: 'archived',
        readiness: 'hot',
        tags: {
          email: 'lan@example.com',
          districts: ['Quận 1', 'Quận 3'],
          budget: { min: 2_500_000_000, max: 4_000_000_000, notes: 'vay' },
        },
      },
      onSave,
    )
    expect(shownChoice('status')).toBe('Trạng thái')
    expect(input('districts')!.value).toBe('Quận 1, Quận 3')
    expect([input('budget_min')!.value, input('budget_max')!.value]).toEqual(['2.5', '4'])

    // An emptied field stays where it is until the dialog closes; it sends nothing.
    type('email', '')
    expect(input('email')).not.toBeNull()
    expect(addButtons()).not.toContain('+ Email')
    type('districts', 'Quận 1 ,, Quận 7')
    type('budget_max', '')
    fireEvent.click(screen.getByText('+ Diện tích mong muốn'))
    type('area_min', '50')
    fireEvent.click(screen.getByText('+ Phòng ngủ'))
    type('bedrooms_min', '2.7')
    type('phone', '')
    save()
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(1))
    expect(onSave).toHaveBeenCalledWith({
      name: 'Chị Lan',
      status: 'archived',
      readiness: 'hot',
      tags: {
        category: 'buy',
        budget: { min: 2_500_000_000, max: 0 },
        districts: ['Quận 1', 'Quận 7'],
        area: { min: 50 },
        bedrooms: { min: 2 },
      },
    })
  })

  it('reads a decimal comma in the budget, and says under a field what text it cannot read whole will store', async () => {
    const onSave = vi.fn(async (_: unknown) => {})
    await open({ id: 3, name: 'Anh Tú' } as Client, onSave)
    const note = (name: string) => document.getElementById(input(name)!.getAttribute('aria-describedby') ?? '')?.textContent
    type('budget_min', '3,5')
    type('budget_max', '6,5 tỷ')
    fireEvent.click(screen.getByText('+ Phòng ngủ'))
    type('bedrooms_min', '2,7')
    expect([note('budget_min'), note('budget_max'), note('bedrooms_min')]).toEqual([
      undefined,
      'Chỉ đọc được số ở đầu; sẽ lưu 6.5',
      'Chỉ nhận số nguyên; sẽ lưu 2',
    ])
    expect(input('bedrooms_min')!.value).toBe('2,7')
    save()
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(1))
    expect(onSave.mock.calls[0][0]).toMatchObject({ tags: { budget: { min: 3_500_000_000, max: 6_500_000_000 }, bedrooms: { min: 2 } } })
  })

  it('toggles a location on and off, tinting only what is chosen', async () => {
    const onSave = vi.fn(async () => {})
    await open({ id: 3, name: 'Bác Tư', status: 'new', readiness: 'warm', tags: { category: 'rent' } }, onSave)
    fireEvent.click(screen.getByText('+ Vị trí'))
    const chips = () =>
      [...document.querySelectorAll('[data-slot="toggle-chip"]')].map((c) => [c.textContent, c.getAttribute('data-selected')])
    expect(chips()).toEqual([
      ['Mặt tiền', 'false'],
      ['Hẻm xe hơi', 'false'],
      ['Hẻm xe máy', 'false'],
      ['Hẻm nhỏ', 'false'],
    ])
    fireEvent.click(screen.getByText('Mặt tiền'))
    fireEvent.click(screen.getByText('Hẻm nhỏ'))
    expect(chips().filter(([, on]) => on === 'true')).toEqual([
      ['Mặt tiền', 'true'],
      ['Hẻm nhỏ', 'true'],
    ])
    fireEvent.click(screen.getByText('Mặt tiền'))
    save()
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(1))
    expect(onSave).toHaveBeenCalledWith(expect.objectContaining({ tags: { category: 'rent', location_types: ['hem_nho'] } }))
  })

  it('on a refusal stays open with the server message and every entry, and can save again', async () => {
    quiet()
    const first = deferred()
    const onSave = vi.fn().mockReturnValueOnce(first.promise).mockResolvedValueOnce(undefined)
    await open({ id: 5, name: 'Anh Hùng', status: 'new', readiness: 'cold', tags: {} }, onSave)
    fireEvent.click(screen.getByText('+ Ghi chú'))
    type('notes', 'Muốn gần trường\nhọc')
    type('budget_min', '3')
    save()
    await screen.findByText('Đang lưu...')
    expect((screen.getByText('Đang lưu...').closest('button') as HTMLButtonElement).disabled).toBe(true)
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(1))
    first.reject({ name: 'UnknownError', data: { message: 'Customer 5 does not exist. They may have been deleted.' } })
    expect(await screen.findByText('Customer 5 does not exist. They may have been deleted.')).toBeTruthy()
    expect(input('notes')!.value).toBe('Muốn gần trường\nhọc')
    expect(input('budget_min')!.value).toBe('3')
    expect((screen.getByText('Lưu').closest('button') as HTMLButtonElement).disabled).toBe(false)
    save()
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(2))
    await waitFor(() => expect(screen.queryByText('Sửa khách hàng: Anh Hùng')).toBeNull())
  })
})
