import { cleanup, fireEvent, screen, waitFor } from '@solidjs/testing-library'
import { createSignal, For, type Accessor } from 'solid-js'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { tagService } from '../tag_service'
import { deferred, DIRECTORY, mountWithServer, quiet } from '../test_mount'
import type { Listing } from '../types'
import type { MapViewProps } from './map_view'
import SessionExploreTab from './session_explore_tab'

// The map itself is tested on its own; here it shows its markers as buttons and what it is asked to focus.
vi.mock('./map_view', () => ({
  MapView: (props: MapViewProps) => (
    <div
      data-testid="map"
      data-focus={props.focusOnId ?? ''}
      data-highlighted={props.highlightedId ?? ''}
      data-selected={props.selectedId ?? ''}
    >
      <For each={props.markers}>{(m) => <button data-marker={m.id} onClick={() => props.onMarkerClick?.(m.id)} />}</For>
      <button data-slot="map-retry" onClick={() => props.onRetry?.()} />
    </div>
  ),
}))
vi.mock('../../shell/auth', () => ({ useAuth: () => ({ accessToken: () => 'tok' }) }))
vi.mock('../prompt_handoff', () => ({ usePromptDraft: () => () => {} }))
const layout = vi.hoisted(() => ({ height: 300, set: (_: number) => {} }))
vi.mock('../../shell/layout', async () => {
  const { createRoot, createSignal } = await import('solid-js')
  const [height, setHeight] = createRoot(() => createSignal(300))
  layout.set = setHeight
  return {
    useLayout: () => ({
      explore: {
        drawerHeight: height,
        resize: (h: number) => setHeight(h),
        mapViewport: () => ({ center: [106.6297, 10.8231], zoom: 11 }),
        setMapViewport: () => {},
      },
    }),
  }
})

let data: Listing[] = []
let total = 0
function listRoute(_request: Request, url: URL) {
  const category = url.searchParams.get('category')
  return { data: data.filter((l) => !category || l.tags.category === category), total }
}

const listing = (id: number, tags: Record<string, unknown> = {}): Listing => ({
  id,
  code: `Q7-${id}`,
  price: 2_500_000_000,
  status: 'active',
  tags: { category: 'sale', address: `${id} Lê Lợi`, area: 80, property_type: 'house', lat: 10.8 + id / 1000, lon: 106.6, ...tags },
})

async function mount(routes: Record<string, unknown> = {}, isActive?: Accessor<boolean>) {
  const onSendToChat = vi.fn()
  const m = mountWithServer({ 'GET /zelvo/listings': listRoute, 'GET /zelvo/tags/listings': { tags: [] }, ...routes }, () => (
    <SessionExploreTab onSendToChat={onSendToChat} isActive={isActive} />
  ))
  await waitFor(() => expect(document.querySelector('[data-slot="loading"]')).toBeNull())
  await waitFor(() => expect(m.requests('/zelvo/listings').length).toBeGreaterThan(0))
  return { ...m, onSendToChat, lists: () => m.requests('/zelvo/listings').map((r) => new URL(r.url).search) }
}
const header = () => document.querySelector('[data-slot="markers-count"]')?.textContent
const markers = () => [...document.querySelectorAll('[data-marker]')].map((el) => el.getAttribute('data-marker'))
const focus = () => screen.getByTestId('map').getAttribute('data-focus')
const onMap = () => ({ highlighted: screen.getByTestId('map').dataset.highlighted, selected: screen.getByTestId('map').dataset.selected })
const row = (id: number) => document.querySelector(`tr[data-id="${id}"]`) as HTMLElement
const panel = () => document.querySelector('[data-component="listing-detail-panel"]')

// The test page lays nothing out; the tab is 1000 px tall, so the drawer may grow to 850 px.
Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => 1000 })

beforeEach(() => {
  tagService.drop(DIRECTORY)
  layout.set(300)
  data = []
  total = 0
})
afterEach(() => {
  cleanup()
  document.body.replaceChildren()
  vi.restoreAllMocks()
})

describe('SessionExploreTab', () => {
  it('counts the listings with a place against all that match, and marks only those', async () => {
    data = Array.from({ length: 100 }, (_, i) => listing(i + 1, i < 40 ? {} : { lat: undefined }))
    total = 250
    const m = await mount()
    await waitFor(() => expect(header()).toBe('40/250 có vị trí'))
    expect(markers()).toHaveLength(40)
    expect(m.lists()).toEqual(['?status=active&limit=100&offset=0'])
  })

  it('asks for one category or for all', async () => {
    data = [listing(1), listing(2, { category: 'rent' })]
    const m = await mount()
    fireEvent.change(document.querySelector('[data-slot="category"]')!, { target: { value: 'sale' } })
    await waitFor(() => expect(m.lists()).toHaveLength(2))
    fireEvent.change(document.querySelector('[data-slot="category"]')!, { target: { value: '' } })
    await waitFor(() => expect(m.lists()).toHaveLength(3))
    expect(m.lists()).toEqual([
      '?status=active&limit=100&offset=0',
      '?category=sale&status=active&limit=100&offset=0',
      '?status=active&limit=100&offset=0',
    ])
  })

  it.each<[string, Record<string, unknown>, boolean]>([
    ['coordinates in the country', {}, true],
    ['no longitude', { lon: undefined }, false],
    ['latitude as text', { lat: '10.8' }, false],
    ['outside the country', { lat: 25 }, false],
  ])('a listing with %s has a marker: %s', async (_, tags, marked) => {
    data = [listing(7, tags)]
    await mount()
    await waitFor(() => expect(row(7)).toBeTruthy())
    expect(markers()).toEqual(marked ? ['7'] : [])
    expect(row(7).querySelector('[title="Chưa có tọa độ"]') === null).toBe(marked)
  })

  it('selects on a row click and flies there, ignores a click on the selected row, and selects from a marker without flying', async () => {
    data = [listing(1), listing(2)]
    await mount()
    await waitFor(() => expect(row(1)).toBeTruthy())
    fireEvent.mouseEnter(row(1))
    fireEvent.click(row(1))
    await waitFor(() => expect(panel()).not.toBeNull())
    expect(focus()).toBe('1')
    // The pointer moves on (to another tab, say): the chosen listing's marker stays marked.
    fireEvent.mouseLeave(row(1))
    expect(onMap()).toEqual({ highlighted: '', selected: '1' })
    fireEvent.click(row(1))
    expect(panel()).not.toBeNull()
    fireEvent.click(document.querySelector('[data-marker="2"]')!)
    await waitFor(() => expect(row(2).classList.contains('bg-surface-base-active')).toBe(true))
    expect(focus()).toBe('')
    expect(onMap().selected).toBe('2')
  })

  it('shows the detail panel only while the tab is the active one, keeping the selection', async () => {
    data = [listing(4)]
    const [active, setActive] = createSignal(true)
    await mount({}, active)
    await waitFor(() => expect(row(4)).toBeTruthy())
    fireEvent.click(row(4))
    await waitFor(() => expect(panel()).not.toBeNull())
    setActive(false)
    expect(panel()).toBeNull()
    setActive(true)
    await waitFor(() => expect(panel()?.textContent).toContain('Q7-4'))
  })

  it("hands the selected listing's code to the chat", async () => {
    data = [listing(3)]
    const m = await mount()
    await waitFor(() => expect(row(3)).toBeTruthy())
    expect(document.querySelector('[data-slot="send-to-chat"]')).toBeNull()
    fireEvent.click(row(3))
    fireEvent.click(await screen.findByText('Gửi Chat'))
    expect(m.onSendToChat).toHaveBeenCalledWith('Q7-3')
  })

  it('hides the drawer and brings it back at its last height, compact without the list up to 70 px', async () => {
    data = [listing(1)]
    await mount()
    layout.set(71)
    expect((document.querySelector('[data-slot="drawer-list"]') as HTMLElement).style.height).toBe('1px')
    layout.set(60)
    expect(document.querySelector('[data-slot="drawer-header"]')).not.toBeNull()
    expect(document.querySelector('[data-slot="drawer-list"]')).toBeNull()
    layout.set(240)
    fireEvent.click(document.querySelector('[data-slot="hide-drawer"]')!)
    expect(document.querySelector('[data-component="explore-drawer"]')).toBeNull()
    fireEvent.click(screen.getByText('Kho Hàng'))
    expect((document.querySelector('[data-component="explore-drawer"]') as HTMLElement).style.height).toBe('240px')
  })

  // Pressed in the window, each had the focus, and each goes with the press.
  it.each<[string, string, string, 'hidden drawer' | 'selected listing' | undefined]>([
    ['the hide button', '[data-slot="hide-drawer"]', '[data-component="explore-reopen"]', undefined],
    ['the reopen button', '[data-component="explore-reopen"]', '[data-component="explore-drawer"]', 'hidden drawer'],
    ['the map\'s "Thử lại"', '[data-slot="map-retry"]', '[data-component="session-explore-tab"]', undefined],
    ["the detail panel's close cross", '[data-slot="detail-close"]', '[data-component="session-explore-tab"]', 'selected listing'],
  ])('hands the focus of %s to what takes its place', async (_, pressed, next, start) => {
    if (start === 'hidden drawer') layout.set(0)
    data = [listing(1)]
    await mount()
    if (start === 'selected listing') {
      await waitFor(() => expect(row(1)).toBeTruthy())
      fireEvent.click(row(1))
    }
    const control = await waitFor(() => document.querySelector<HTMLElement>(pressed)!)
    control.focus()
    fireEvent.click(control)
    await waitFor(() => expect(document.activeElement).toBe(document.querySelector(next)))
    expect(document.querySelectorAll('[data-component="tooltip"]')).toHaveLength(0)
  })

  it('reopens at 300 px when nothing taller was seen, and collapses on a drag released under 50 px', async () => {
    layout.set(0)
    data = [listing(1)]
    await mount()
    fireEvent.click(screen.getByText('Kho Hàng'))
    const drawer = () => document.querySelector('[data-component="explore-drawer"]') as HTMLElement | null
    expect(drawer()?.style.height).toBe('300px')
    // Drag the handle down to 40, 25 and 10 px.
    const handle = document.querySelector('[data-slot="drawer-handle"]')!
    fireEvent.mouseDown(handle, { clientY: 500 })
    for (const y of [760, 775, 790]) fireEvent.mouseMove(document, { clientY: y })
    fireEvent.mouseUp(document)
    expect(drawer()).toBeNull()
    fireEvent.click(screen.getByText('Kho Hàng'))
    expect(drawer()?.style.height).toBe('10px')
    expect(document.querySelector('[data-slot="drawer-list"]')).toBeNull()
    // Pressed and released in place, a drawer under 50 px collapses too.
    fireEvent.mouseDown(document.querySelector('[data-slot="drawer-handle"]')!, { clientY: 500 })
    fireEvent.mouseUp(document)
    expect(drawer()).toBeNull()
  })

  it('shows the fresh record of the selected listing after a change on the server', async () => {
    data = [listing(4)]
    const m = await mount()
    await waitFor(() => expect(row(4)).toBeTruthy())
    fireEvent.click(row(4))
    await waitFor(() => expect(panel()).not.toBeNull())
    data = [{ ...listing(4), code: 'Q7-4-NEW' }]
    m.emit('zelvo.listing.changed')
    await waitFor(() => expect(panel()?.textContent).toContain('Q7-4-NEW'))
  })

  it('says when a delete is refused and keeps the listing selected', async () => {
    quiet()
    data = [listing(5)]
    const answer = deferred<Response>()
    await mount({ 'DELETE /zelvo/listings/5': () => answer.promise })
    await waitFor(() => expect(row(5)).toBeTruthy())
    fireEvent.click(row(5))
    fireEvent.click(await screen.findByText('Xoá'))
    fireEvent.click(await screen.findByText('Xoá', { selector: '[data-slot="confirm-delete-button"]' }))
    answer.resolve(Response.json({ name: 'UnknownError', data: { message: 'The data file is locked.' } }, { status: 500 }))
    expect(await screen.findByText('Không xoá được: The data file is locked.')).toBeTruthy()
    expect(panel()).not.toBeNull()
  })
})
