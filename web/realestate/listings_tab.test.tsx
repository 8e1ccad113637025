import { cleanup, fireEvent, screen, waitFor } from '@solidjs/testing-library'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { SessionListingsTab } from './listings_tab'
import { setPendingListingsFilter } from './pending_filter'
import type { TabView } from '../session/external_views'
import { tagService } from './tag_service'
import { deferred, DIRECTORY, mountWithServer, quiet } from './test_mount'
import type { Listing } from './types'

vi.mock('./prompt_handoff', () => ({ usePromptDraft: () => () => {} }))

const make = (n: number, over: (i: number) => Partial<Listing> = () => ({})): Listing[] =>
  Array.from({ length: n }, (_, i) => ({
    id: n - i,
    code: `Q7-${1000 + n - i}`,
    price: 1_000_000_000 + i,
    status: 'active',
    tags: { category: 'sale', address: `${i} Lê Lợi`, area: 50 },
    ...over(i),
  }))

let data: Listing[] = []
const view = (): TabView => ({ scroll: () => undefined, setScroll: () => {} })

function listRoute(_request: Request, url: URL) {
  const q = url.searchParams
  const matching = data.filter((l) => !q.get('status') || l.status === q.get('status'))
  const offset = Number(q.get('offset') ?? 0)
  const limit = Number(q.get('limit') ?? 50)
  return { data: matching.slice(offset, offset + limit), total: matching.length }
}

async function mount(routes: Record<string, unknown> = {}) {
  const mounted = mountWithServer({ 'GET /zelvo/listings': listRoute, 'GET /zelvo/tags/listings': { tags: [] }, ...routes }, () => (
    <SessionListingsTab view={view} />
  ))
  await waitFor(() => expect(mounted.requests('/zelvo/listings').length).toBeGreaterThan(0))
  await waitFor(() => expect(screen.queryByText('Đang tải...')).toBeNull())
  return mounted
}
const lists = (m: Awaited<ReturnType<typeof mount>>) => m.requests('/zelvo/listings').map((r) => new URL(r.url).search)
const rowCodes = () => [...document.querySelectorAll('[data-slot="listing-row"] td:first-child')].map((td) => td.textContent)
const pager = () => document.querySelector('[data-slot="pager-text"]')?.textContent
const button = (slot: string) => document.querySelector(`[data-slot="${slot}"]`) as HTMLButtonElement
const select = (slot: string, value: string) => fireEvent.change(document.querySelector(`[data-slot="${slot}"]`)!, { target: { value } })
const clickRow = (code: string) => fireEvent.click(screen.getByText(code))

beforeEach(() => tagService.drop(DIRECTORY))
afterEach(() => {
  cleanup()
  document.body.replaceChildren()
  vi.restoreAllMocks()
})

describe('SessionListingsTab: filter and pager', () => {
  it('asks first for one page of active listings and pages through them', async () => {
    data = make(51)
    const m = await mount()
    expect(lists(m)).toEqual(['?status=active&limit=50&offset=0'])
    expect(screen.getByText('51 kết quả')).toBeTruthy()
    expect(pager()).toBe('1 / 2')
    expect(button('pager-previous').disabled).toBe(true)
    fireEvent.click(button('pager-next'))
    await waitFor(() => expect(pager()).toBe('2 / 2'))
    expect(button('pager-next').disabled).toBe(true)
    expect(lists(m).at(-1)).toBe('?status=active&limit=50&offset=50')
    fireEvent.click(screen.getByText('Làm mới'))
    await waitFor(() => expect(lists(m)).toHaveLength(3))
    expect(lists(m).at(-1)).toBe('?status=active&limit=50&offset=50')
  })

  it('shows no pager for exactly one page, and the empty text when nothing matches', async () => {
    data = make(50)
    await mount()
    expect(pager()).toBeUndefined()
    cleanup()
    data = []
    await mount()
    expect(screen.getByText('Chưa có tin đăng nào')).toBeTruthy()
    expect(screen.getByText('0 kết quả')).toBeTruthy()
  })

  it('a select change goes back to page 1 with one fetch; "Tất cả trạng thái" sends no status', async () => {
    data = make(160)
    const m = await mount()
    fireEvent.click(button('pager-next'))
    await waitFor(() => expect(pager()).toBe('2 / 4'))
    fireEvent.click(button('pager-next'))
    await waitFor(() => expect(pager()).toBe('3 / 4'))
    const before = lists(m).length
    select('category-filter', 'rent')
    await waitFor(() => expect(lists(m)).toHaveLength(before + 1))
    expect(lists(m).at(-1)).toBe('?category=rent&status=active&limit=50&offset=0')
    select('status-filter', '')
    await waitFor(() => expect(lists(m)).toHaveLength(before + 2))
    expect(lists(m).at(-1)).toBe('?category=rent&limit=50&offset=0')
    expect((document.querySelector('[data-slot="status-filter"]') as HTMLSelectElement).value).toBe('')
  })

  it('takes a handed-over filter, says so in a chip, and clears it with ✕', async () => {
    data = make(3)
    const m = await mount()
    setPendingListingsFilter({ category: 'sale', district: 'Quận 7', maxPrice: 5_000_000_000, minArea: 60, location_type: 'mat_tien' })
    expect(await screen.findByText('🔍 Bán, Quận 7, < 5 tỷ, > 60m²')).toBeTruthy()
    await waitFor(() =>
      expect(lists(m).at(-1)).toBe(
        '?category=sale&status=active&district=Qu%E1%BA%ADn%207&location_type=mat_tien&maxPrice=5000000000&minArea=60&limit=50&offset=0',
      ),
    )
    fireEvent.click(screen.getByTitle('Xóa bộ lọc'))
    await waitFor(() => expect(lists(m).at(-1)).toBe('?category=sale&status=active&limit=50&offset=0'))
    expect(screen.queryByText(/🔍/)).toBeNull()
  })
})

describe('SessionListingsTab: cells', () => {
  it.each([
    ['area missing', { tags: { category: 'sale' } }, 5, '—'],
    ['area 0', { tags: { area: 0 } }, 5, '—'],
    ['bedrooms', { tags: { bedrooms: 3 } }, 6, '3PN'],
    ['property type outside the table', { tags: { property_type: 'penthouse' } }, 2, 'penthouse'],
    ['no property type', { tags: {} }, 2, '—'],
    ['known property type', { tags: { property_type: 'warehouse' } }, 2, 'Kho xưởng'],
    ['rent', { tags: { category: 'rent' } }, 1, 'Thuê'],
    ['price just under a billion', { price: 999_999_999 }, 4, '1000.0 triệu'],
    ['price 2 tỷ', { price: 2_000_000_000 }, 4, '2 tỷ'],
    ['price 0', { price: 0 }, 4, '0'],
    ['unknown status', { status: 'archived' }, 7, 'archived'],
    ['sold', { status: 'sold' }, 7, 'Đã bán'],
  ])('%s', async (_name, over, column, text) => {
    data = make(1, () => over as Partial<Listing>)
    await mount({ 'GET /zelvo/listings': { data, total: 1 } })
    const cells = document.querySelectorAll('[data-slot="listing-row"] td')
    expect(cells[column].textContent).toBe(text)
  })
})

describe('SessionListingsTab: selection and server changes', () => {
  it('opens the detail panel on a row, switches on another, closes on the same', async () => {
    data = make(3)
    await mount()
    clickRow('Q7-1003')
    expect((await screen.findAllByText('Q7-1003')).length).toBe(2)
    clickRow('Q7-1002')
    await waitFor(() => expect(document.querySelector('[data-slot="detail-code"]')?.textContent).toBe('Q7-1002'))
    fireEvent.click(document.querySelector('[data-slot="listing-row"][data-selected="true"] td')!)
    await waitFor(() => expect(document.querySelector('[data-component="listing-detail-panel"]')).toBeNull())
  })

  it('refetches on a change event of its directory and shows the fresh record; keeps the old one when it left the page', async () => {
    data = make(3)
    const m = await mount()
    clickRow('Q7-1003')
    await screen.findByText('1 tỷ', { selector: '[data-slot="detail-price"] *' })
    data = make(3, (i) => (i === 0 ? { price: 4_400_000_000 } : {}))
    m.emit('zelvo.listing.changed')
    await screen.findByText('4.4 tỷ', { selector: '[data-slot="detail-price"] *' })
    const before = lists(m).length
    m.emit('zelvo.listing.changed', '/another/folder')
    m.emit('zelvo.client.changed')
    await new Promise((r) => setTimeout(r, 100))
    expect(lists(m)).toHaveLength(before)
    data = make(3).slice(1)
    m.emit('zelvo.listing.changed')
    await waitFor(() => expect(rowCodes()).toEqual(['Q7-1002', 'Q7-1001']))
    expect(document.querySelector('[data-slot="detail-code"]')?.textContent).toBe('Q7-1003')
  })

  it('updates the open panel in place when any listing changes on the server, and draws it anew only for another listing', async () => {
    data = make(3)
    const m = await mount()
    clickRow('Q7-1003')
    await screen.findByText('1 tỷ', { selector: '[data-slot="detail-price"] *' })
    const panel = document.querySelector('[data-component="listing-detail-panel"]')
    data = make(3, (i) => (i === 1 ? { price: 7_000_000_000 } : {}))
    m.emit('zelvo.listing.changed')
    await screen.findByText('7 tỷ', { selector: '[data-slot="listing-row"] *' })
    // The selection takes the fresh record in the reload's continuation, just after the rows.
    await new Promise((r) => setTimeout(r))
    expect(document.querySelector('[data-component="listing-detail-panel"]'), 'another listing changed').toBe(panel)
    data = make(3, (i) => (i === 0 ? { price: 4_400_000_000 } : {}))
    m.emit('zelvo.listing.changed')
    await screen.findByText('4.4 tỷ', { selector: '[data-slot="detail-price"] *' })
    expect(document.querySelector('[data-component="listing-detail-panel"]'), 'the shown listing changed').toBe(panel)
    clickRow('Q7-1002')
    await waitFor(() => expect(document.querySelector('[data-slot="detail-code"]')?.textContent).toBe('Q7-1002'))
    expect(document.querySelector('[data-component="listing-detail-panel"]')).not.toBe(panel)
    expect(document.querySelectorAll('[data-component="listing-detail-panel"]')).toHaveLength(1)
  })

  it('shows only the newest answer when fetches overlap, and loads until it arrives', async () => {
    data = make(3)
    const slow = deferred<unknown>()
    let call = 0
    const m = await mount({
      'GET /zelvo/listings': (request: Request, url: URL) => (++call === 2 ? slow.promise : listRoute(request, url)),
    })
    fireEvent.click(screen.getByText('Làm mới'))
    data = make(2)
    fireEvent.click(screen.getByText('Làm mới'))
    await waitFor(() => expect(rowCodes()).toEqual(['Q7-1002', 'Q7-1001']))
    expect(screen.queryByText('Đang tải...')).toBeNull()
    slow.resolve({ data: make(3), total: 3 })
    await new Promise((r) => setTimeout(r, 50))
    expect(rowCodes()).toEqual(['Q7-1002', 'Q7-1001'])
    expect(lists(m)).toHaveLength(3)
  })

  it('sends an edit as price, status and tags, shows the answer and refetches', async () => {
    data = make(1)
    const bodies: unknown[] = []
    const m = await mount({
      'PUT /zelvo/listings/1': async (request: Request) => {
        const body = await request.json()
        bodies.push(body)
        return { ...data[0], ...body }
      },
    })
    clickRow('Q7-1001')
    fireEvent.click(await screen.findByText('Sửa'))
    const price = (await screen.findByLabelText('Giá (tỷ)')) as HTMLInputElement
    fireEvent.input(price, { target: { value: '2.5' } })
    fireEvent.click(screen.getByText('Lưu'))
    await screen.findByText('2.5 tỷ', { selector: '[data-slot="detail-price"] *' })
    expect(bodies).toEqual([{ price: 2_500_000_000, status: 'active', tags: {} }])
    await waitFor(() => expect(lists(m)).toHaveLength(2))
  })

  it('after a delete closes the panel and the confirmation and loads the same page again', async () => {
    data = make(3)
    const m = await mount({
      'DELETE /zelvo/listings/3': () => {
        data = data.slice(1)
        return { deleted: true }
      },
    })
    clickRow('Q7-1003')
    fireEvent.click(await screen.findByText('Xoá'))
    fireEvent.click(await screen.findByText('Xoá', { selector: '[data-slot="confirm-delete-button"]' }))
    await waitFor(() => expect(screen.queryByText('Xoá tin đăng?')).toBeNull())
    expect(document.querySelector('[data-component="listing-detail-panel"]')).toBeNull()
    await waitFor(() => expect(rowCodes()).toEqual(['Q7-1002', 'Q7-1001']))
    expect(lists(m).at(-1)).toBe('?status=active&limit=50&offset=0')
  })

  it('a refused delete says so, stays open, keeps the row and can be tried again', async () => {
    quiet()
    data = make(2)
    const answer = deferred<Response>()
    await mount({ 'DELETE /zelvo/listings/2': () => answer.promise })
    clickRow('Q7-1002')
    fireEvent.click(await screen.findByText('Xoá'))
    const confirm = await screen.findByText('Xoá', { selector: '[data-slot="confirm-delete-button"]' })
    fireEvent.click(confirm)
    await screen.findByText('Đang xoá...')
    expect((document.querySelector('[data-slot="confirm-delete-button"]') as HTMLButtonElement).disabled).toBe(true)
    answer.resolve(Response.json({ name: 'UnknownError', data: { message: 'The data file is locked.' } }, { status: 500 }))
    expect(await screen.findByText('Không xoá được: The data file is locked.')).toBeTruthy()
    expect((document.querySelector('[data-slot="confirm-delete-button"]') as HTMLButtonElement).disabled).toBe(false)
    expect(rowCodes()).toEqual(['Q7-1002', 'Q7-1001'])
    expect(document.querySelector('[data-component="listing-detail-panel"]')).not.toBeNull()
  })
})

describe('SessionListingsTab: scroll position', () => {
  function frames() {
    const queue: (FrameRequestCallback | undefined)[] = []
    vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => queue.push(cb))
    vi.stubGlobal('cancelAnimationFrame', (id: number) => void (queue[id - 1] = undefined))
    return {
      run() {
        const due = queue.splice(0)
        for (const cb of due) cb?.(0)
      },
    }
  }
  afterEach(() => vi.unstubAllGlobals())

  it('writes the newest position once a frame, drops one still pending when the tab goes, and restores after a load', async () => {
    const clock = frames()
    const written: unknown[] = []
    let saved: { x: number; y: number } | undefined = { x: 4, y: 120 }
    data = make(3)
    const m = mountWithServer({ 'GET /zelvo/listings': listRoute, 'GET /zelvo/tags/listings': { tags: [] } }, () => (
      <SessionListingsTab view={() => ({ scroll: () => saved, setScroll: (_panel, position) => written.push(position) })} />
    ))
    const container = (await waitFor(() => {
      const found = document.querySelector('[data-component="session-listings-tab"]')
      expect(found).not.toBeNull()
      return found
    })) as HTMLElement
    await waitFor(() => expect(rowCodes()).toHaveLength(3))
    for (const [name, value] of Object.entries({ scrollTop: 0, scrollLeft: 0, scrollHeight: 2000, clientHeight: 300 })) {
      Object.defineProperty(container, name, { value, writable: true, configurable: true })
    }
    container.scrollTop = 50
    fireEvent.scroll(container)
    container.scrollTop = 80
    fireEvent.scroll(container)
    clock.run()
    expect(written).toEqual([{ x: 0, y: 80 }])

    // A load that changes the number of rows puts the saved position back.
    data = make(5)
    fireEvent.click(screen.getByText('Làm mới'))
    await waitFor(() => expect(rowCodes()).toHaveLength(5))
    clock.run()
    clock.run()
    expect(container.scrollTop).toBe(120)
    expect(container.scrollLeft).toBe(4)

    saved = undefined
    fireEvent.scroll(container)
    m.unmount()
    clock.run()
    expect(written).toHaveLength(1)
  })
})

// A control pressed in the window has the focus, and it goes with the press: the tab takes the focus.
describe('SessionListingsTab: the focus of a control that goes', () => {
  const root = () => document.querySelector('[data-component="session-listings-tab"]')
  const pressFocused = (element: HTMLElement) => {
    element.focus()
    fireEvent.click(element)
  }
  const openPanel = async () => {
    clickRow('Q7-1003')
    await waitFor(() => expect(button('detail-close')).not.toBeNull())
  }

  it.each<[string, () => Promise<void>]>([
    [
      "the filter chip's ✕",
      async () => {
        setPendingListingsFilter({ category: 'sale' })
        pressFocused(await screen.findByTitle('Xóa bộ lọc'))
      },
    ],
    [
      "the detail panel's close cross",
      async () => {
        await openPanel()
        pressFocused(button('detail-close'))
      },
    ],
    [
      'a confirmed delete, with the confirmation',
      async () => {
        await openPanel()
        pressFocused(button('detail-delete'))
        pressFocused(await screen.findByText('Xoá', { selector: '[data-slot="confirm-delete-button"]' }))
        await waitFor(() => expect(screen.queryByText('Xoá tin đăng?')).toBeNull())
      },
    ],
  ])('%s', async (_, act) => {
    data = make(3)
    await mount({ 'DELETE /zelvo/listings/3': { deleted: true } })
    await act()
    await waitFor(() => expect(document.activeElement).toBe(root()))
    // The confirmation puts its focus back once it has gone (a task later): the tab keeps it.
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(document.activeElement).toBe(root())
  })
})
