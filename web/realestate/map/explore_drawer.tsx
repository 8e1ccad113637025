// The explore tab's drawer: a resizable sheet at the bottom with the count of listings on the map,
// the category filter, "Gửi Chat" for the selected listing, and the listings in a table; and the
// button that brings the drawer back once it is hidden.
import { createEffect, For, on, Show, type JSX } from 'solid-js'
import { Button, Icon, IconButton, ResizeHandle, Tooltip } from '../../shell/ui'
import { Chip } from '../chip'
import { DETAIL_SHEET_WIDTH } from '../detail_parts'
import { formatPrice } from '../format'
import type { ListingsFilter } from '../listings_controller'
import { categoryBadge, exploreCategoryOptions, propertyTypeLabel } from '../labels'
import type { Listing } from '../types'
import { DRAWER_CHROME, DRAWER_COLLAPSE_THRESHOLD, DRAWER_COMPACT_HEIGHT, hasCoordinates } from './explore_listings'

export interface ExploreDrawerProps {
  height: number
  /** The tallest the drawer may be dragged. */
  maxHeight: number
  onResize: (height: number) => void
  listings: Listing[]
  total: number
  loading: boolean
  selected?: string
  highlighted?: string
  onSelect: (id: string) => void
  onHover: (id: string | undefined) => void
  onSendToChat: () => void
  filters: ListingsFilter
  onFiltersChange: (filters: ListingsFilter) => void
  markersCount: number
  onLastVisibleHeightChange: (height: number) => void
}

const area = (value: unknown) => (value !== undefined && value !== null && value !== '' && value !== 0 ? `${value}m²` : '—')

export function ExploreDrawer(props: ExploreDrawerProps): JSX.Element {
  const compact = () => props.height <= DRAWER_COMPACT_HEIGHT
  return (
    <Show when={props.height > 0}>
      <div
        // Focusable to take the focus of the reopen button that brought it back.
        tabIndex={-1}
        data-component="explore-drawer"
        class="relative flex shrink-0 flex-col border-t border-border-base bg-background-base outline-none"
        style={{ height: `${props.height}px` }}
      >
        <ResizeHandle
          direction="vertical"
          size={props.height}
          min={0}
          max={props.maxHeight}
          collapseThreshold={DRAWER_COLLAPSE_THRESHOLD}
          onResize={(height) => {
            props.onResize(height)
            if (height > 0) props.onLastVisibleHeightChange(height)
          }}
          onCollapse={() => props.onResize(0)}
          data-slot="drawer-handle"
          class="absolute inset-x-0 top-0 z-10 h-3 cursor-row-resize hover:bg-surface-interactive-weak"
        />
        <div data-slot="grab-bar" class="mx-auto mt-1.5 mb-1 h-1 w-10 shrink-0 rounded-full bg-border-base" />
        {/* While a listing is selected its detail panel covers the window's right 420 px, where this header
            ends: the header keeps its buttons out from under it, wrapping them to a second line when narrow. */}
        <div
          data-slot="drawer-header"
          class="flex shrink-0 flex-wrap items-center justify-between gap-2 px-4 pb-2"
          style={{ 'padding-right': props.selected ? `${DETAIL_SHEET_WIDTH + 16}px` : undefined }}
        >
          <div class="flex items-baseline gap-2">
            <span
              data-slot="markers-count"
              class="text-14-medium text-text-strong"
            >{`${props.markersCount}/${props.total} có vị trí`}</span>
            <Show when={props.loading}>
              <span data-slot="loading" class="text-12-regular text-text-weak">
                Đang tải...
              </span>
            </Show>
          </div>
          <div class="flex items-center gap-2">
            <select
              data-slot="category"
              class="rounded border border-border-base bg-surface-base px-2 py-1 text-12-regular"
              value={props.filters.category ?? ''}
              onChange={(event) =>
                props.onFiltersChange({ ...props.filters, category: event.currentTarget.value || undefined, limit: 100, offset: 0 })
              }
            >
              <For each={exploreCategoryOptions}>{(option) => <option value={option.key}>{option.label}</option>}</For>
            </select>
            <Show when={props.selected}>
              <Button variant="primary" size="small" icon="share" data-slot="send-to-chat" onClick={() => props.onSendToChat()}>
                Gửi Chat
              </Button>
            </Show>
            <Tooltip value="Ẩn danh sách" placement="top">
              <IconButton
                icon="chevron-down"
                variant="ghost"
                aria-label="Ẩn danh sách"
                data-slot="hide-drawer"
                onClick={() => {
                  if (props.height > 0) props.onLastVisibleHeightChange(props.height)
                  props.onResize(0)
                }}
              />
            </Tooltip>
          </div>
        </div>
        <Show when={!compact()}>
          <div data-slot="drawer-list" class="overflow-y-auto px-4" style={{ height: `${props.height - DRAWER_CHROME}px` }}>
            <ExploreListingTable
              listings={props.listings}
              selected={props.selected}
              highlighted={props.highlighted}
              onSelect={props.onSelect}
              onHover={props.onHover}
            />
          </div>
        </Show>
      </div>
    </Show>
  )
}

export interface ExploreListingTableProps {
  listings: Listing[]
  selected?: string
  highlighted?: string
  onSelect: (id: string) => void
  onHover: (id: string | undefined) => void
}

export function ExploreListingTable(props: ExploreListingTableProps): JSX.Element {
  let box: HTMLDivElement | undefined
  // The selected row comes into view, whether it was chosen here or on the map.
  createEffect(
    on(
      () => props.selected,
      (id) => {
        if (id === undefined) return
        const row = [...(box?.querySelectorAll<HTMLElement>('tr[data-id]') ?? [])].find((tr) => tr.dataset.id === id)
        row?.scrollIntoView?.({ behavior: 'smooth', block: 'center' })
      },
    ),
  )
  return (
    <div ref={box} data-component="explore-listing-table" class="rounded-md border border-border-base">
      <table class="w-full table-fixed text-12-regular">
        {/* The base surface is a translucent tint: laid over the drawer's opaque background, so the rows
            that scroll under the header do not show through it. */}
        <thead data-slot="explore-head" class="sticky top-0 z-10 bg-background-base">
          <tr class="bg-surface-base text-left text-text-weak">
            <th class="w-8" />
            <th class="w-20 px-2 py-1.5">Code</th>
            <th class="w-12 px-2 py-1.5 text-center">Loại</th>
            <th class="w-16 px-2 py-1.5">Nhà</th>
            <th class="px-2 py-1.5">Địa chỉ</th>
            <th class="w-20 px-2 py-1.5 text-right">Giá</th>
            <th class="w-16 px-2 py-1.5 text-right">DT</th>
          </tr>
        </thead>
        <tbody>
          <For each={props.listings}>
            {(listing) => {
              const id = String(listing.id)
              const address = () => String(listing.tags?.address ?? '')
              return (
                <tr
                  data-slot="explore-row"
                  data-id={id}
                  class="cursor-pointer border-t border-border-base"
                  classList={{
                    'bg-surface-base-active': props.selected === id,
                    'bg-surface-raised-base-hover': props.selected !== id && props.highlighted === id,
                    'hover:bg-surface-raised-base-hover/50': props.selected !== id && props.highlighted !== id,
                  }}
                  onClick={() => props.onSelect(id)}
                  onMouseEnter={() => props.onHover(id)}
                  onMouseLeave={() => props.onHover(undefined)}
                >
                  <td class="text-center">
                    <Show
                      when={hasCoordinates(listing)}
                      fallback={
                        <span class="text-text-weaker" title="Chưa có tọa độ">
                          —
                        </span>
                      }
                    >
                      <Icon name="check" size="small" data-slot="has-place" class="inline-block text-icon-success-base" />
                    </Show>
                  </td>
                  <td class="truncate px-2 py-1.5 font-mono text-[11px] text-text-strong">{listing.code}</td>
                  <td class="px-2 py-1.5 text-center">
                    <Chip tone={categoryBadge(listing.tags?.category).tone} class="!px-1 !py-0 !text-[10px]">
                      {categoryBadge(listing.tags?.category).label}
                    </Chip>
                  </td>
                  <td class="truncate px-2 py-1.5">{propertyTypeLabel(listing.tags?.property_type)}</td>
                  <td class="px-2 py-1.5 text-text-weak">
                    <div class="max-w-48 truncate" title={address()}>
                      {address()}
                    </div>
                  </td>
                  <td class="px-2 py-1.5 text-right text-12-medium text-text-strong">{formatPrice(listing.price)}</td>
                  <td class="px-2 py-1.5 text-right text-text-weak">{area(listing.tags?.area)}</td>
                </tr>
              )
            }}
          </For>
        </tbody>
      </table>
    </div>
  )
}

export function ExploreReopenButton(props: { onClick: () => void }): JSX.Element {
  return (
    <button
      type="button"
      data-component="explore-reopen"
      class="absolute bottom-6 left-1/2 z-20 flex -translate-x-1/2 items-center gap-2 rounded-lg bg-surface-interactive-base px-5 py-2.5 text-14-medium text-text-on-interactive-base hover:bg-surface-interactive-hover"
      style={{ 'box-shadow': '0 4px 16px rgba(0,0,0,0.2), 0 0 0 2px var(--background-base)' }}
      onClick={() => props.onClick()}
    >
      <svg width="16" height="16" viewBox="0 0 20 20" fill="none" aria-hidden="true">
        <path d="M6.6665 11.6667L9.99984 8.33337L13.3332 11.6667" stroke="currentColor" stroke-width="1.5" stroke-linecap="square" />
      </svg>
      Kho Hàng
    </button>
  )
}
