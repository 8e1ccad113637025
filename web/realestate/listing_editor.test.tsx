import { cleanup, fireEvent, screen, waitFor } from '@solidjs/testing-library'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { useDialog } from '../shell/dialog'
import { ListingEditor } from './listing_editor'
import { tagService } from './tag_service'
import { deferred, DIRECTORY, mountWithServer, quiet } from './test_mount'
import type { Listing, TagDef } from './types'

const catalog: TagDef[] = [
  {
    key: 'category',
    name: 'Loại',
    type: 'enum',
    group: 'required',
    values: [
      { key: 'sale', label: 'Bán' },
      { key: 'rent', label: 'Cho thuê' },
    ],
  },
  { key: 'area', name: 'Diện tích', type: 'number', unit: 'm²', group: 'required' },
  { key: 'width', name: 'Chiều ngang', type: 'number', unit: 'm', group: 'size' },
  { key: 'notes', name: 'Ghi chú', type: 'string', group: 'features' },
  {
    key: 'amenities',
    name: { en: 'Amenities' },
    type: 'array',
    group: 'features',
    values: [
      { key: 'pool', label: 'Hồ bơi' },
      { key: 'gym', label: 'Phòng gym' },
    ],
  },
]

const listing: Listing = {
  id: 7,
  code: 'Q7-1001',
  price: 2_500_000_000,
  status: 'active',
  tags: { category: 'sale', area: 59.5, frontage: 4 },
}

async function open(onSave: (changes: unknown) => Promise<unknown>, tags: unknown = { tags: catalog }) {
  tagService.drop(DIRECTORY)
  let dialog: ReturnType<typeof useDialog> | undefined
  const mounted = mountWithServer({ 'GET /zelvo/tags/listings': () => tags }, () => {
    dialog = useDialog()
    return null
  })
  await waitFor(() => expect(dialog).toBeDefined())
  dialog!.show(() => <ListingEditor listing={listing} onSave={onSave} />)
  return mounted
}

/** Resolves after `count` animation frames, each followed by the timers due by then. */
async function framesPass(count: number) {
  for (let i = 0; i < count; i++) {
    await new Promise((resolve) => requestAnimationFrame(resolve))
    await new Promise((resolve) => setTimeout(resolve, 0))
  }
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement
const type = (label: string, text: string) => fireEvent.input(field(label), { target: { value: text } })

afterEach(() => {
  cleanup()
  document.body.replaceChildren()
  vi.restoreAllMocks()
})

describe('ListingEditor', () => {
  it('shows "Đang tải..." until the definitions arrive, then the stored values', async () => {
    const answer = deferred()
    await open(async () => {}, answer.promise)
    expect(await screen.findByText('Đang tải...')).toBeTruthy()
    expect(screen.getByText('Sửa tin Q7-1001')).toBeTruthy()
    answer.resolve({ tags: catalog })
    await screen.findByText('Thông tin bắt buộc')
    expect(field('Giá (tỷ)').value).toBe('2.5')
    expect(field('Diện tích (m²)').value).toBe('59.5')
    expect(field('Chiều ngang (m)').value).toBe('4')
    expect(screen.getByText('Thông tin thêm')).toBeTruthy()
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(
      expect.arrayContaining(['+ Ghi chú', '+ Amenities', 'Huỷ', 'Lưu']),
    )
  })

  it('saves what the user typed, in whole VND, and closes', async () => {
    const onSave = vi.fn(async () => {})
    await open(onSave)
    await screen.findByText('Thông tin bắt buộc')
    type('Giá (tỷ)', '1.1')
    type('Diện tích (m²)', '')
    fireEvent.click(screen.getByText('+ Amenities'))
    fireEvent.click(screen.getByText('Hồ bơi'))
    fireEvent.click(screen.getByText('Phòng gym'))
    fireEvent.click(screen.getByText('Hồ bơi'))
    expect(screen.getByText('Phòng gym').getAttribute('data-selected')).toBe('true')
    expect(screen.getByText('Hồ bơi').getAttribute('data-selected')).toBe('false')
    fireEvent.click(screen.getByText('Lưu'))
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(1))
    expect(onSave).toHaveBeenCalledWith({
      price: 1_100_000_000,
      status: 'active',
      tags: { category: 'sale', width: 4, amenities: ['gym'] },
    })
    await waitFor(() => expect(screen.queryByText('Sửa tin Q7-1001')).toBeNull())
  })

  it('reads a decimal comma in every number field, and says under a field what text it cannot read whole will store', async () => {
    const onSave = vi.fn(async (_: unknown) => {})
    await open(onSave)
    await screen.findByText('Thông tin bắt buộc')
    const note = (label: string) => document.getElementById(field(label).getAttribute('aria-describedby') ?? '')?.textContent
    type('Giá (tỷ)', '12,5')
    type('Chiều ngang (m)', '4,25')
    type('Diện tích (m²)', '1.200,5')
    expect(note('Giá (tỷ)')).toBeUndefined()
    expect(note('Diện tích (m²)')).toBe('Chỉ đọc được số ở đầu; sẽ lưu 1.2')
    expect(field('Diện tích (m²)').value).toBe('1.200,5')
    fireEvent.click(screen.getByText('Lưu'))
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(1))
    expect(onSave.mock.calls[0][0]).toMatchObject({ price: 12_500_000_000, tags: { area: 1.2, width: 4.25 } })
  })

  it('keeps a filled field in place when the user empties it, and takes what is typed next', async () => {
    const onSave = vi.fn(async (_: unknown) => {})
    await open(onSave)
    await screen.findByText('Thông tin bắt buộc')
    const width = field('Chiều ngang (m)')
    type('Chiều ngang (m)', '')
    expect(field('Chiều ngang (m)')).toBe(width)
    expect(screen.queryByText('+ Chiều ngang')).toBeNull()
    type('Chiều ngang (m)', '6')
    fireEvent.click(screen.getByText('Lưu'))
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(1))
    expect(onSave.mock.calls[0][0]).toMatchObject({ tags: { width: 6 } })
  })

  it('on a refusal shows the server message, keeps every entry and lets the user try again', async () => {
    quiet()
    const first = deferred()
    const onSave = vi.fn().mockReturnValueOnce(first.promise).mockResolvedValueOnce(undefined)
    await open(onSave)
    await screen.findByText('Thông tin bắt buộc')
    type('Giá (tỷ)', '3')
    fireEvent.click(screen.getByText('Lưu'))
    await screen.findByText('Đang lưu...')
    fireEvent.click(screen.getByText('Đang lưu...'))
    await waitFor(() => expect(onSave).toHaveBeenCalled())
    first.reject({ name: 'UnknownError', data: { message: 'Listing 7 does not exist. It may have been deleted.' } })
    expect(await screen.findByText('Listing 7 does not exist. It may have been deleted.')).toBeTruthy()
    // A save the busy click started would wait a few frames for typing to settle, or for the first
    // save to end: both have passed once a few more frames and timers have run.
    await framesPass(4)
    expect(onSave).toHaveBeenCalledTimes(1)
    expect(field('Giá (tỷ)').value).toBe('3')
    fireEvent.click(screen.getByText('Lưu'))
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(2))
    await waitFor(() => expect(screen.queryByText('Listing 7 does not exist. It may have been deleted.')).toBeNull())
  })

  it('with a failed catalogue offers only price and status', async () => {
    quiet()
    await open(
      async () => {},
      () => Response.json({ name: 'UnknownError', data: { message: 'down' } }, { status: 500 }),
    )
    await screen.findByText('Thông tin bắt buộc')
    expect(screen.getAllByRole('textbox')).toHaveLength(1)
    expect(screen.queryByText('Thông tin thêm')).toBeNull()
    expect(screen.queryByText('Thêm trường')).toBeNull()
  })
})
