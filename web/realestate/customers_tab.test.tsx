import { cleanup, fireEvent, screen, waitFor } from '@solidjs/testing-library'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { CLIENT_PAGE_SIZE, fetchAllClients } from './customers_controller'
import { SessionCustomersTab } from './customers_tab'
import type { TabView } from '../session/external_views'
import type { ScrollPosition } from '../shell/layout'
import { deferred, mountWithServer, quiet } from './test_mount'
import type { Client } from './types'

vi.mock('./prompt_handoff', () => ({ usePromptDraft: () => () => {} }))

const person = (id: number, over: Partial<Client> = {}): Client => ({
  id,
  name: `Khách ${id}`,
  phone: `090${id}`,
  status: 'new',
  readiness: 'cold',
  tags: { budget: { min: 1_500_000_000, max: 3_000_000_000 }, interactions: [{ type: 'call' }] },
  ...over,
})

let data: Client[] = []

/** Pages like the real server: `limit` 50 unless asked, `total` of everything. */
function listRoute(_request: Request, url: URL) {
  const limit = Number(url.searchParams.get('limit') ?? 50)
  const offset = Number(url.searchParams.get('offset') ?? 0)
  return { data: data.slice(offset, offset + limit), total: data.length }
}

const noScroll = (): TabView => ({ scroll: () => undefined, setScroll: () => {} })

async function mount(routes: Record<string, unknown> = {}, view: () => TabView = noScroll) {
  const mounted = mountWithServer({ 'GET /zelvo/clients': listRoute, ...routes }, () => <SessionCustomersTab view={view} />)
  await waitFor(() => expect(mounted.requests('/zelvo/clients').length).toBeGreaterThan(0))
  await waitFor(() => expect(screen.queryByText('Đang tải...')).toBeNull())
  return mounted
}
const lists = (m: Awaited<ReturnType<typeof mount>>) => m.requests('/zelvo/clients').map((r) => new URL(r.url).search)
const rows = () =>
  [...document.querySelectorAll('[data-slot="customer-row"]')].map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent))
const names = () => rows().map((cells) => cells[0])
const count = () => document.querySelector('[data-slot="customers-count"]')?.textContent
const select = (slot: string, value: string) => fireEvent.change(document.querySelector(`[data-slot="${slot}"]`)!, { target: { value } })
const panelName = () => document.querySelector('[data-component="customer-detail-panel"] [data-slot="detail-name"]')?.textContent
const clickRow = (name: string) => fireEvent.click(screen.getByText(name, { selector: '[data-slot="customer-row"] div' }))

afterEach(() => {
  cleanup()
  document.body.replaceChildren()
  vi.restoreAllMocks()
})

describe('SessionCustomersTab: filters in the page', () => {
  it('filters by status and readiness without asking the server again', async () => {
    data = [
      person(1),
      person(2, { readiness: 'hot' }),
      person(3, { readiness: 'hot' }),
      person(4, { status: 'active' }),
      person(5, { status: 'active', readiness: 'hot' }),
      person(6, { status: 'inactive' }),
    ]
    const m = await mount()
    expect(count()).toBe('6 khách hàng')
    const asked = lists(m).length

    select('status-filter', 'new')
    expect(names()).toEqual(['Khách 1', 'Khách 2', 'Khách 3'])
    expect(count()).toBe('3 khách hàng')
    select('readiness-filter', 'hot')
    expect(names()).toEqual(['Khách 2', 'Khách 3'])
    select('status-filter', 'closed_won')
    expect(count()).toBe('0 khách hàng')
    expect(screen.getByText('Chưa có khách hàng nào')).toBeTruthy()
    select('status-filter', 'all')
    select('readiness-filter', 'all')
    expect(names()).toHaveLength(6)
    expect(rows()[5][4]).toBe('Không hoạt động')
    expect(document.querySelectorAll('[data-slot="status-dot"]')[5].className).toContain('bg-icon-weak-base')
    expect([...(document.querySelector('[data-slot="status-filter"]') as HTMLSelectElement).options].map((o) => o.value)).not.toContain(
      'inactive',
    )
    expect(lists(m)).toHaveLength(asked)
  })

  it.each([
    [
      'a full record',
      person(1, { tags: { budget: { min: 2e9, max: 2e9 }, source: { channel: 'walk_in' }, interactions: [{}, {}] } }),
      ['Khách 1walk_in', '0901', '2.0 tỷ', '🔵 Cold', 'Mới', '2'],
    ],
    ['no phone, budget or interactions', person(2, { phone: undefined, tags: {} }), ['Khách 2', '—', '—', '🔵 Cold', 'Mới', '0']],
    [
      'a budget without maximum',
      person(3, { tags: { budget: { min: 1_500_000_000 } } }),
      ['Khách 3', '0903', 'từ 1.5 tỷ', '🔵 Cold', 'Mới', '0'],
    ],
    [
      'unknown status and readiness',
      person(4, { status: 'paused', readiness: 'lukewarm' }),
      ['Khách 4', '0904', '1.5-3.0 tỷ', 'lukewarm', 'paused', '1'],
    ],
  ])('cells of %s', async (_name, client, cells) => {
    data = [client]
    await mount()
    expect(rows()).toEqual([cells])
  })
})

describe('loading every customer', () => {
  const fakeClient = (route: (offset: number, limit: number) => unknown) => {
    const asked: unknown[] = []
    const list = async (params: { limit: number; offset: number }) => {
      asked.push(params)
      return { data: route(params.offset, params.limit) }
    }
    return { client: { zelvo: { clients: { list } } } as never, asked }
  }
  const many = (n: number) => Array.from({ length: n }, (_, i) => person(i + 1))

  it.each([
    ['pages until the total is read', (o: number, l: number) => ({ data: many(2300).slice(o, o + l), total: 2300 }), 2300, [0, 1000, 2000]],
    [
      'pages smaller than asked, without a total, until one is empty',
      (o: number) => ({ data: many(250).slice(o, o + 100) }),
      250,
      [0, 100, 200, 250],
    ],
    ['stops when the offset is ignored', () => ({ data: many(250).slice(0, 100), total: 250 }), 100, [0, 100]],
    ['a body without data is an empty list', () => ({}), 0, [0]],
  ])('%s', async (_name, route, shown, offsets) => {
    const fake = fakeClient(route)
    expect(await fetchAllClients(fake.client)).toHaveLength(shown)
    expect(fake.asked).toEqual(offsets.map((offset) => ({ limit: CLIENT_PAGE_SIZE, offset })))
  })
})

describe('SessionCustomersTab: loading', () => {
  it('asks the server explicitly for a large page rather than taking its default', async () => {
    data = [person(1), person(2)]
    const m = await mount()
    expect(lists(m)).toEqual(['?limit=1000&offset=0'])
    expect(count()).toBe('2 khách hàng')
  })

  it('keeps what it showed when a refresh fails, and shows the empty text when the first load fails', async () => {
    quiet()
    data = [person(1)]
    let fail = false
    await mount({
      'GET /zelvo/clients': (r: Request, u: URL) =>
        fail ? Response.json({ data: { message: 'down' } }, { status: 500 }) : listRoute(r, u),
    })
    fail = true
    fireEvent.click(screen.getByText('Làm mới'))
    await screen.findByText('Đang tải...')
    await waitFor(() => expect(screen.queryByText('Đang tải...')).toBeNull())
    expect(names()).toEqual(['Khách 1'])
    cleanup()
    await mount({ 'GET /zelvo/clients': () => Response.json({ data: { message: 'down' } }, { status: 500 }) })
    expect(screen.getByText('Chưa có khách hàng nào')).toBeTruthy()
  })
})

describe('SessionCustomersTab: selection and server changes', () => {
  it('opens the panel on a row, closes it on the same row, and keeps it open when a filter hides the customer', async () => {
    data = [person(1), person(2, { status: 'active' })]
    await mount()
    clickRow('Khách 2')
    await waitFor(() => expect(panelName()).toBe('Khách 2'))
    clickRow('Khách 2')
    await waitFor(() => expect(panelName()).toBeUndefined())
    clickRow('Khách 2')
    await waitFor(() => expect(panelName()).toBe('Khách 2'))
    select('status-filter', 'new')
    expect(names()).toEqual(['Khách 1'])
    expect(panelName()).toBe('Khách 2')
  })

  it('on a change event of its directory refetches and shows the fresh record; ignores others', async () => {
    data = [person(1), person(2)]
    const m = await mount()
    clickRow('Khách 1')
    await waitFor(() => expect(panelName()).toBe('Khách 1'))
    data = [person(1, { name: 'Khách Một', readiness: 'hot' }), person(2)]
    m.emit('zelvo.client.changed')
    await waitFor(() => expect(panelName()).toBe('Khách Một'))
    expect(names()).toEqual(['Khách Một', 'Khách 2'])
    const before = lists(m).length
    m.emit('zelvo.client.changed', '/another/folder')
    m.emit('zelvo.listing.changed')
    await new Promise((r) => setTimeout(r, 100))
    expect(lists(m)).toHaveLength(before)
  })

  // A panel drawn anew would lose a click landing on it meanwhile, and its scroll and open menus.
  it('updates the open panel in place when any customer changes on the server, and draws it anew only for another customer', async () => {
    data = [person(1), person(2)]
    const m = await mount()
    clickRow('Khách 1')
    await waitFor(() => expect(panelName()).toBe('Khách 1'))
    const panel = document.querySelector('[data-component="customer-detail-panel"]')
    data = [person(1), person(2, { name: 'Khách Hai' })]
    m.emit('zelvo.client.changed')
    await waitFor(() => expect(names()).toEqual(['Khách 1', 'Khách Hai']))
    // The selection takes the fresh record in the reload's continuation, just after the rows.
    await new Promise((r) => setTimeout(r))
    expect(document.querySelector('[data-component="customer-detail-panel"]'), 'another customer changed').toBe(panel)
    data = [person(1, { name: 'Khách Một', phone: '' }), person(2, { name: 'Khách Hai' })]
    m.emit('zelvo.client.changed')
    await waitFor(() => expect(panelName()).toBe('Khách Một'))
    expect(document.querySelector('[data-component="customer-detail-panel"]'), 'the shown customer changed').toBe(panel)
    expect(document.querySelector('[data-slot="detail-phone"]')?.textContent).toBe('Chưa có SĐT')
    clickRow('Khách Hai')
    await waitFor(() => expect(panelName()).toBe('Khách Hai'))
    expect(document.querySelector('[data-component="customer-detail-panel"]')).not.toBe(panel)
    expect(document.querySelectorAll('[data-component="customer-detail-panel"]')).toHaveLength(1)
  })

  // Panel and dialogs share a stacking level, so the one later in the document is drawn on top.
  it.each(['Sửa', 'Xoá'])('keeps the dialog of "%s" above the panel while the server changes its customer', async (button) => {
    data = [person(1), person(2)]
    const m = await mount()
    clickRow('Khách 1')
    fireEvent.click(await screen.findByText(button))
    const dialog = await waitFor(() => document.querySelector('[data-component="dialog"]')!)
    data = [person(1, { name: 'Khách Một' }), person(2)]
    m.emit('zelvo.client.changed')
    await waitFor(() => expect(panelName()).toBe('Khách Một'))
    const panel = document.querySelector('[data-component="customer-detail-panel"]')!
    expect(panel.compareDocumentPosition(dialog) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy()
  })

  it("hands the focus of the panel's close cross, which goes with the panel, to the tab", async () => {
    data = [person(1)]
    await mount()
    clickRow('Khách 1')
    const close = await waitFor(() => document.querySelector<HTMLElement>('[data-slot="detail-close"]')!)
    close.focus()
    fireEvent.click(close)
    await waitFor(() => expect(document.activeElement).toBe(document.querySelector('[data-component="session-customers-tab"]')))
    expect(panelName()).toBeUndefined()
  })

  it('shows only the newest answer when loads overlap', async () => {
    data = [person(1), person(2)]
    const slow = deferred<unknown>()
    let call = 0
    const m = await mount({ 'GET /zelvo/clients': (r: Request, u: URL) => (++call === 2 ? slow.promise : listRoute(r, u)) })
    fireEvent.click(screen.getByText('Làm mới'))
    data = [person(3)]
    fireEvent.click(screen.getByText('Làm mới'))
    await waitFor(() => expect(names()).toEqual(['Khách 3']))
    expect(screen.queryByText('Đang tải...')).toBeNull()
    slow.resolve({ data: [person(1), person(2)], total: 2 })
    await new Promise((r) => setTimeout(r, 50))
    expect(names()).toEqual(['Khách 3'])
    expect(lists(m)).toHaveLength(3)
  })

  it('saves an edit, shows the answer and refetches; a refusal stays in the editor', async () => {
    quiet()
    data = [person(1)]
    const bodies: unknown[] = []
    let refuse = false
    const m = await mount({
      'PUT /zelvo/clients/1': async (request: Request) => {
        const body = await request.json()
        bodies.push(body)
        if (refuse) return Response.json({ name: 'UnknownError', data: { message: 'Customer 1 does not exist.' } }, { status: 404 })
        data = [{ ...data[0], ...body }]
        return data[0]
      },
    })
    clickRow('Khách 1')
    fireEvent.click(await screen.findByText('Sửa'))
    const name = (await screen.findByLabelText('Tên')) as HTMLInputElement
    fireEvent.input(name, { target: { value: 'Anh Một' } })
    fireEvent.click(screen.getByText('Lưu'))
    await waitFor(() => expect(panelName()).toBe('Anh Một'))
    expect(bodies).toEqual([
      {
        name: 'Anh Một',
        phone: '0901',
        status: 'new',
        readiness: 'cold',
        tags: { category: 'buy', budget: { min: 1_500_000_000, max: 3_000_000_000 } },
      },
    ])
    await waitFor(() => expect(names()).toEqual(['Anh Một']))
    expect(lists(m)).toHaveLength(2)

    refuse = true
    fireEvent.click(screen.getByText('Sửa'))
    fireEvent.input((await screen.findByLabelText('Tên')) as HTMLInputElement, { target: { value: 'Anh Hai' } })
    fireEvent.click(screen.getByText('Lưu'))
    expect(await screen.findByText('Customer 1 does not exist.')).toBeTruthy()
    expect((screen.getByLabelText('Tên') as HTMLInputElement).value).toBe('Anh Hai')
    expect(panelName()).toBe('Anh Một')
  })

  it('after a delete closes the panel and the confirmation and loads the list again', async () => {
    data = [person(1), person(2)]
    const m = await mount({
      'DELETE /zelvo/clients/1': () => {
        data = data.slice(1)
        return { deleted: true }
      },
    })
    clickRow('Khách 1')
    fireEvent.click(await screen.findByText('Xoá'))
    fireEvent.click(await screen.findByText('Xoá', { selector: '[data-slot="confirm-delete-button"]' }))
    await waitFor(() => expect(screen.queryByText('Xoá khách hàng?')).toBeNull())
    expect(panelName()).toBeUndefined()
    await waitFor(() => expect(names()).toEqual(['Khách 2']))
    expect(lists(m)).toHaveLength(2)
  })
})

describe('SessionCustomersTab: scroll position', () => {
  it('restores the saved position under "customers" and writes at most once a frame', async () => {
    data = [person(1)]
    const written: [string, ScrollPosition][] = []
    const view = (): TabView => ({
      scroll: (panel) => (panel === 'customers' ? { x: 4, y: 120 } : undefined),
      setScroll: (p, at) => written.push([p, at]),
    })
    await mount({}, view)
    const container = document.querySelector('[data-component="session-customers-tab"]') as HTMLElement
    await waitFor(() => expect(container.scrollTop).toBe(120))
    expect(container.scrollLeft).toBe(4)
    container.scrollTop = 30
    fireEvent.scroll(container)
    container.scrollTop = 40
    fireEvent.scroll(container)
    await waitFor(() => expect(written).toHaveLength(1))
    expect(written[0]).toEqual(['customers', { x: 4, y: 40 }])
  })
})

describe('SessionCustomersTab: a long list', () => {
  it('draws only the rows in view, spacers standing for the rest, and follows the scroll and the filters', async () => {
    data = Array.from({ length: 2000 }, (_, i) => person(i + 1, { status: i % 2 ? 'active' : 'new' }))
    // jsdom lays nothing out: the tab is given a height, and the table starts at its top.
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this.dataset.component === 'session-customers-tab' ? 440 : 0
    })
    await mount()
    const tab = document.querySelector<HTMLElement>('[data-component="session-customers-tab"]')!
    // The rows' body moves up on screen as the tab scrolls down.
    const body = tab.querySelector('tbody')!
    vi.spyOn(body, 'getBoundingClientRect').mockImplementation(() => ({ top: -tab.scrollTop }) as DOMRect)
    fireEvent.scroll(tab)
    const spacer = (slot: string) => Number.parseFloat(document.querySelector<HTMLElement>(`[data-slot="${slot}"]`)?.style.height ?? '0')
    expect(count()).toBe('2000 khách hàng')
    expect(names()).toEqual(Array.from({ length: 14 }, (_, i) => `Khách ${i + 1}`))
    expect(spacer('rows-below')).toBe((2000 - 14) * 44)

    Object.defineProperty(tab, 'scrollTop', { value: 44 * 1000, configurable: true })
    fireEvent.scroll(tab)
    expect(names()[0]).toBe('Khách 997')
    expect(names()).toHaveLength(18)
    expect(spacer('rows-above') + names().length * 44 + spacer('rows-below')).toBe(2000 * 44)

    // A filter shortens the list; the window follows at once.
    select('status-filter', 'active')
    expect(count()).toBe('1000 khách hàng')
    expect(names().every((name) => Number(name.split(' ')[1]) % 2 === 0)).toBe(true)
    expect(spacer('rows-above') + names().length * 44 + spacer('rows-below')).toBe(1000 * 44)
  })
})
