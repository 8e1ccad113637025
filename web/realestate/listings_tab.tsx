// One page of the working directory's listings in a table, with category and status filters, a
// pager and the detail panel of the selected listing. It follows server-side changes and keeps its
// scroll position in the session's Layout view.
import { createEffect, createSignal, For, on, onCleanup, onMount, Show, type Accessor, type JSX } from 'solid-js'
import { useGlobalSDK, useSDK } from '../client/contexts'
import type { TabView } from '../session/external_views'
import { createScrollMemory } from '../session/ui/scroll_memory'
import { useDialog } from '../shell/dialog'
import { catchFallenFocus } from '../shell/focus_handover'
import { Button } from '../shell/ui'
import { Chip, toneClass } from './chip'
import { formatPrice } from './format'
import { FilterSelect } from './filter_select'
import {
  categoryBadge,
  listingsCategoryOptions,
  listingStatusDot,
  listingStatusFilterOptions,
  listingStatusLabel,
  propertyTypeLabel,
} from './labels'
import { ListingDetailPanel } from './listing_detail_panel'
import { createListingsController, pagerText } from './listings_controller'
import { incomingSummary, pendingListingsFilter, setPendingListingsFilter } from './pending_filter'
import { useStickyColumns } from './column_offsets'
import { ResizableHeaderCell, stickyCell } from './resizable_header_cell'
import { SelectedRecordPanel } from './selected_record_panel'
import './tables.css'
import type { Listing } from './types'

const PANEL = 'listings'

const positive = (value: unknown) => typeof value === 'number' && value !== 0 && Number.isFinite(value)

export function SessionListingsTab(props: { view: Accessor<TabView> }): JSX.Element {
  const sdk = useSDK()
  const globalSDK = useGlobalSDK()
  const dialog = useDialog()
  const listings = createListingsController({ client: sdk.client, closeDialog: () => dialog.close() })
  const [chip, setChip] = createSignal('')
  let root: HTMLDivElement | undefined

  // A filter handed over before or while the tab is open is taken once and the slot cleared.
  const takePending = () => {
    const incoming = pendingListingsFilter()
    if (!incoming) return
    listings.take(incoming)
    setChip(incomingSummary(incoming))
    setPendingListingsFilter(undefined)
  }
  takePending()
  createEffect(on(pendingListingsFilter, takePending, { defer: true }))

  onMount(() => void listings.fetch())
  createEffect(on(listings.filter, () => void listings.fetch(), { defer: true }))

  const stop = globalSDK.event.on(sdk.directory, (event) => {
    if (event.type === 'zelvo.listing.changed') void listings.refresh()
  })
  onCleanup(stop)

  const scroll = createScrollMemory(
    () => props.view(),
    () => PANEL,
    () => listings.page()?.data.length,
  )
  let tableBox: HTMLDivElement | undefined
  let table: HTMLTableElement | undefined
  useStickyColumns(
    () => tableBox,
    () => table,
  )

  const total = () => listings.page()?.total ?? 0
  const rows = () => listings.page()?.data ?? []
  const filter = listings.filter

  const row = (listing: Listing) => {
    const tags = () => (listing.tags ?? {}) as Record<string, unknown>
    const address = () => (typeof tags().address === 'string' ? (tags().address as string) : '')
    return (
      <tr
        data-slot="listing-row"
        data-selected={listings.selected()?.id === listing.id ? 'true' : 'false'}
        class="cursor-pointer border-t border-border-weak-base"
        onClick={() => listings.select(listing)}
      >
        <td {...stickyCell('left', 1)} class="px-2 py-1.5 font-mono text-[11px] text-text-strong">
          {listing.code}
        </td>
        <td {...stickyCell('left-edge', 2)} class="px-2 py-1.5 text-center">
          <Chip tone={categoryBadge(tags().category).tone}>{categoryBadge(tags().category).label}</Chip>
        </td>
        <td class="px-2 py-1.5">
          <span class="block max-w-20 truncate">{propertyTypeLabel(tags().property_type)}</span>
        </td>
        <td class="px-2 py-1.5" title={address()}>
          <span class="block max-w-48 truncate">{address()}</span>
        </td>
        <td {...stickyCell('right-edge', 5)} class="px-2 py-1.5 text-right whitespace-nowrap">
          {formatPrice(listing.price)}
        </td>
        <td {...stickyCell('right', 6)} class="px-2 py-1.5 text-right whitespace-nowrap">
          {positive(tags().area) ? `${tags().area}m²` : '—'}
        </td>
        <td {...stickyCell('right', 7)} class="px-2 py-1.5 text-center whitespace-nowrap">
          {positive(tags().bedrooms) ? `${tags().bedrooms}PN` : '—'}
        </td>
        <td {...stickyCell('right', 8)} class="px-2 py-1.5 text-center whitespace-nowrap">
          <span class="inline-flex items-center gap-1.5 text-[11px]">
            <span class={`inline-block size-2 rounded-full ${listingStatusDot(listing.status)}`} />
            {listingStatusLabel(listing.status)}
          </span>
        </td>
      </tr>
    )
  }

  return (
    <div
      ref={(element) => {
        root = element
        scroll.ref(element)
      }}
      // Focusable to hold the focus of what goes when pressed: the filter's ✕, the panel's close cross.
      tabIndex={-1}
      data-component="session-listings-tab"
      class="no-scrollbar flex h-full flex-col gap-3 overflow-auto px-3 pb-10 pt-3 text-12-regular text-text-base outline-none"
      onScroll={scroll.onScroll}
    >
      <div data-slot="listings-filters" class="flex flex-wrap items-center gap-2">
        <FilterSelect
          slot="category-filter"
          options={listingsCategoryOptions}
          value={filter().category ?? ''}
          onChange={(value) => listings.setCategory(value || undefined)}
        />
        <FilterSelect
          slot="status-filter"
          options={listingStatusFilterOptions}
          value={filter().status ?? ''}
          onChange={(value) => listings.setStatus(value || undefined)}
        />
        <Button size="small" variant="ghost" data-slot="refresh" onClick={() => void listings.fetch()}>
          Làm mới
        </Button>
        <Show when={listings.loading()}>
          <span data-slot="loading" class="text-text-weak">
            Đang tải...
          </span>
        </Show>
      </div>
      <Show when={chip()}>
        <div data-slot="incoming-filter" class={`flex w-fit items-center gap-1 rounded-md px-2 py-1 ${toneClass('info', 'faint')}`}>
          <span>🔍 {chip()}</span>
          <button
            type="button"
            title="Xóa bộ lọc"
            class="px-1"
            onClick={() => {
              setChip('')
              listings.clearIncoming()
              catchFallenFocus(root)
            }}
          >
            ✕
          </button>
        </div>
      </Show>
      <div data-slot="listings-count" class="text-text-weak">
        {total()} kết quả
      </div>
      <div
        ref={tableBox}
        data-slot="listings-table"
        class="thin-scrollbar shrink-0 overflow-x-auto rounded-md border border-border-weak-base"
      >
        <table ref={table} data-component="re-table" class="w-full min-w-[800px] table-auto border-collapse text-left">
          <thead class="text-[11px] font-medium text-text-weak">
            <tr>
              <ResizableHeaderCell class="px-2 py-1.5 text-left" initialWidth={96} minWidth={60} {...stickyCell('left', 1)}>
                Code
              </ResizableHeaderCell>
              <ResizableHeaderCell class="px-2 py-1.5 text-center" initialWidth={64} minWidth={50} {...stickyCell('left-edge', 2)}>
                Loại
              </ResizableHeaderCell>
              <ResizableHeaderCell class="px-2 py-1.5 text-left" initialWidth={80} minWidth={60}>
                Nhà
              </ResizableHeaderCell>
              <ResizableHeaderCell class="px-2 py-1.5 text-left" minWidth={100}>
                Địa chỉ
              </ResizableHeaderCell>
              <ResizableHeaderCell class="px-2 py-1.5 text-right" initialWidth={80} minWidth={60} {...stickyCell('right-edge', 5)}>
                Giá
              </ResizableHeaderCell>
              <ResizableHeaderCell class="px-2 py-1.5 text-right" initialWidth={64} minWidth={50} {...stickyCell('right', 6)}>
                DT
              </ResizableHeaderCell>
              <ResizableHeaderCell class="px-2 py-1.5 text-center" initialWidth={64} minWidth={50} {...stickyCell('right', 7)}>
                Phòng
              </ResizableHeaderCell>
              <ResizableHeaderCell
                class="px-2 py-1.5 text-center"
                initialWidth={80}
                minWidth={60}
                resizable={false}
                {...stickyCell('right', 8)}
              >
                Trạng thái
              </ResizableHeaderCell>
            </tr>
          </thead>
          <tbody>
            <For each={rows()}>{row}</For>
          </tbody>
        </table>
      </div>
      <Show when={total() > filter().limit}>
        <div data-slot="pager" class="flex items-center justify-center gap-3">
          <Button size="small" variant="ghost" data-slot="pager-previous" disabled={filter().offset === 0} onClick={listings.previous}>
            Trước
          </Button>
          <span data-slot="pager-text">{pagerText(filter(), total())}</span>
          <Button
            size="small"
            variant="ghost"
            data-slot="pager-next"
            disabled={filter().offset + filter().limit >= total()}
            onClick={listings.next}
          >
            Sau
          </Button>
        </div>
      </Show>
      <Show when={rows().length === 0 && !listings.loading()}>
        <div data-slot="listings-empty" class="py-8 text-center text-text-weak">
          Chưa có tin đăng nào
        </div>
      </Show>
      <SelectedRecordPanel selected={listings.selected} returnFocus={() => root}>
        {(listing) => (
          <ListingDetailPanel
            listing={listing()}
            onClose={listings.clearSelection}
            onUpdate={listings.update}
            onDelete={listings.remove}
            actionLoading={listings.actionLoading()}
          />
        )}
      </SelectedRecordPanel>
    </div>
  )
}
