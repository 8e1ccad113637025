// Every customer of the working directory in a table, filtered in the page by status and readiness,
// with the detail panel of the selected customer. It follows server-side changes and keeps its
// scroll position in the session's Layout view.
import { createSignal, For, onCleanup, onMount, Show, type Accessor, type JSX } from 'solid-js'
import { useGlobalSDK, useSDK } from '../client/contexts'
import type { TabView } from '../session/external_views'
import { createScrollMemory } from '../session/ui/scroll_memory'
import { useDialog } from '../shell/dialog'
import { Button } from '../shell/ui'
import { Chip } from './chip'
import { CustomerDetailPanel } from './customer_detail_panel'
import { createCustomersController } from './customers_controller'
import { formatBudgetRange } from './format'
import { FilterSelect } from './filter_select'
import { clientStatusDot, clientStatusFilterOptions, clientStatusLabel, readinessBadge, readinessFilterOptions } from './labels'
import { ResizableHeaderCell } from './resizable_header_cell'
import { rowWindow } from './row_window'
import { SelectedRecordPanel } from './selected_record_panel'
import './tables.css'
import type { Client } from './types'

const PANEL = 'customers'
/** Every row is one height (the name and, below it, the lead source), so the rows in view are known without drawing the rest. */
const ROW_HEIGHT = 44
const OVERSCAN = 4

const interactionCount = (client: Client) => {
  const list = (client.tags as Record<string, unknown> | undefined)?.interactions
  return Array.isArray(list) ? list.length : 0
}

export function SessionCustomersTab(props: { view: Accessor<TabView> }): JSX.Element {
  const sdk = useSDK()
  const globalSDK = useGlobalSDK()
  const dialog = useDialog()
  const customers = createCustomersController({ client: sdk.client, closeDialog: () => dialog.close() })

  onMount(() => void customers.fetch())
  const stop = globalSDK.event.on(sdk.directory, (event) => {
    if (event.type === 'zelvo.client.changed') void customers.refresh()
  })
  onCleanup(stop)

  const scroll = createScrollMemory(
    () => props.view(),
    () => PANEL,
    () => customers.clients().length,
  )
  let container: HTMLDivElement | undefined
  let body: HTMLTableSectionElement | undefined

  // Only the rows in view (and a few beyond) are drawn; two spacer rows stand for the others.
  const [view, setView] = createSignal({ scrollTop: 0, viewport: 0, offset: 0 })
  const measure = () => {
    if (!container || !body) return
    const offset = body.getBoundingClientRect().top - container.getBoundingClientRect().top + container.scrollTop
    // Before the tab is laid out its height is not known: a window's height of rows is drawn.
    setView({ scrollTop: container.scrollTop, viewport: container.clientHeight || window.innerHeight, offset })
  }
  const range = () => rowWindow({ ...view(), rowHeight: ROW_HEIGHT, count: customers.shown().length, overscan: OVERSCAN })
  const drawn = () => customers.shown().slice(range().start, range().end)
  onMount(() => {
    measure()
    if (typeof ResizeObserver === 'undefined' || !container) return
    const observer = new ResizeObserver(measure)
    observer.observe(container)
    onCleanup(() => observer.disconnect())
  })

  const row = (client: Client) => {
    const isSelected = () => customers.selected()?.id === client.id
    const tags = () => (client.tags ?? {}) as Record<string, unknown>
    const channel = () => {
      const source = tags().source as Record<string, unknown> | undefined
      return source && typeof source.channel === 'string' ? source.channel : ''
    }
    const badge = () => readinessBadge(client.readiness)
    return (
      <tr
        data-slot="customer-row"
        data-selected={isSelected() ? 'true' : 'false'}
        class="cursor-pointer border-t border-border-weak-base"
        style={{ height: `${ROW_HEIGHT}px` }}
        onClick={() => customers.select(client)}
      >
        <td class="px-2 py-0.5">
          <div class="truncate font-medium text-text-strong">{client.name}</div>
          <Show when={channel()}>
            <div data-slot="customer-channel" class="truncate text-[11px] text-text-weaker">
              {channel()}
            </div>
          </Show>
        </td>
        <td class="px-2 py-1.5 font-mono text-[11px] whitespace-nowrap">{client.phone || '—'}</td>
        <td class="px-2 py-1.5 text-right whitespace-nowrap">{formatBudgetRange(tags().budget)}</td>
        <td class="px-2 py-1.5 text-center">
          <Chip tone={badge()[1]}>{badge()[0]}</Chip>
        </td>
        <td class="px-2 py-1.5 text-center whitespace-nowrap">
          <span class="inline-flex items-center gap-1.5 text-[11px]">
            <span data-slot="status-dot" class={`inline-block size-2 rounded-full ${clientStatusDot(client.status)}`} />
            {clientStatusLabel(client.status)}
          </span>
        </td>
        <td class="px-2 py-1.5 text-center">{interactionCount(client)}</td>
      </tr>
    )
  }

  return (
    <div
      ref={(element) => {
        container = element
        scroll.ref(element)
      }}
      // Focusable to hold the focus of the detail panel when it goes.
      tabIndex={-1}
      data-component="session-customers-tab"
      class="no-scrollbar flex h-full flex-col gap-3 overflow-auto px-3 pb-10 pt-3 text-12-regular text-text-base outline-none"
      onScroll={() => {
        scroll.onScroll()
        measure()
      }}
    >
      <div data-slot="customers-filters" class="flex flex-wrap items-center gap-2">
        <FilterSelect
          slot="status-filter"
          options={clientStatusFilterOptions}
          value={customers.statusFilter()}
          onChange={(value) => customers.setStatusFilter(value)}
        />
        <FilterSelect
          slot="readiness-filter"
          options={readinessFilterOptions}
          value={customers.readinessFilter()}
          onChange={(value) => customers.setReadinessFilter(value)}
        />
        <Button size="small" variant="ghost" data-slot="refresh" onClick={() => void customers.fetch()}>
          Làm mới
        </Button>
        <Show when={customers.loading()}>
          <span data-slot="loading" class="text-text-weak">
            Đang tải...
          </span>
        </Show>
      </div>
      <div data-slot="customers-count" class="text-text-weak">
        {customers.shown().length} khách hàng
      </div>
      <div data-slot="customers-table" class="thin-scrollbar shrink-0 overflow-x-auto rounded-md border border-border-weak-base">
        {/* Fixed layout: the columns keep their widths whichever rows are drawn. */}
        <table data-component="re-table" class="w-full min-w-[700px] table-fixed border-collapse text-left">
          <thead class="text-[11px] font-medium text-text-weak">
            <tr>
              <ResizableHeaderCell class="px-2 py-1.5 text-left" minWidth={100}>
                Tên
              </ResizableHeaderCell>
              <ResizableHeaderCell class="px-2 py-1.5 text-left" initialWidth={112} minWidth={80}>
                SĐT
              </ResizableHeaderCell>
              <ResizableHeaderCell class="px-2 py-1.5 text-right" initialWidth={112} minWidth={80}>
                Ngân sách
              </ResizableHeaderCell>
              <ResizableHeaderCell class="px-2 py-1.5 text-center" initialWidth={80} minWidth={60}>
                Độ nóng
              </ResizableHeaderCell>
              <ResizableHeaderCell class="px-2 py-1.5 text-center" initialWidth={112} minWidth={80}>
                Trạng thái
              </ResizableHeaderCell>
              <ResizableHeaderCell class="px-2 py-1.5 text-center" initialWidth={64} minWidth={50} resizable={false}>
                Tương tác
              </ResizableHeaderCell>
            </tr>
          </thead>
          <tbody ref={body}>
            <Show when={range().start > 0}>
              <tr data-slot="rows-above" aria-hidden="true" style={{ height: `${range().start * ROW_HEIGHT}px` }} />
            </Show>
            <For each={drawn()}>{row}</For>
            <Show when={range().end < customers.shown().length}>
              <tr
                data-slot="rows-below"
                aria-hidden="true"
                style={{ height: `${(customers.shown().length - range().end) * ROW_HEIGHT}px` }}
              />
            </Show>
          </tbody>
        </table>
      </div>
      <Show when={customers.shown().length === 0 && !customers.loading()}>
        <div data-slot="customers-empty" class="py-8 text-center text-text-weak">
          Chưa có khách hàng nào
        </div>
      </Show>
      <SelectedRecordPanel selected={customers.selected} returnFocus={() => container}>
        {(client) => (
          <CustomerDetailPanel
            client={client()}
            onClose={customers.clearSelection}
            onUpdate={customers.update}
            onDelete={customers.remove}
            actionLoading={customers.actionLoading()}
          />
        )}
      </SelectedRecordPanel>
    </div>
  )
}
