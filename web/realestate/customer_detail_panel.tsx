// Everything the page knows of one customer in a sheet at the window's right edge: budget, contact
// details, timeline, what they need and refuse, the history of contacts, suggested prompts and
// dates. It only displays; editing and deleting go back to the owner through the callbacks.
import { For, Show, type JSX } from 'solid-js'
import { useDialog } from '../shell/dialog'
import { Chip, type Tone } from './chip'
import { ConfirmDeleteDialog } from './confirm_delete_dialog'
import { CustomerEditor } from './customer_editor'
import { DetailSection, DetailSheet, NotesSection } from './detail_parts'
import { formatBudgetAmounts, formatDate, formatDateTime } from './format'
import { clientInteractionType, clientStatusLabel, readinessBadge } from './labels'
import { SuggestedPrompts } from './suggested_prompts'
import { customerSuggestions } from './suggestions'
import type { Client, ClientChanges, DateTime } from './types'

export interface CustomerDetailPanelProps {
  client: Client
  onClose: () => void
  onUpdate: (changes: ClientChanges) => Promise<unknown>
  onDelete: () => Promise<unknown>
  actionLoading?: boolean
}

type Bag = Record<string, unknown>
const bag = (value: unknown): Bag | undefined => (value && typeof value === 'object' && !Array.isArray(value) ? (value as Bag) : undefined)
const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v) => v !== null && v !== undefined).map(String) : [])
const asText = (value: unknown) => (typeof value === 'string' ? value : '')

/** A small labelled value; nothing to show reads "—" (a 0 is a value). */
function DetailField(props: { label: string; value: unknown }): JSX.Element {
  const shown = () => {
    const value = props.value
    if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '—'
    return typeof value === 'string' && value !== '' ? value : '—'
  }
  return (
    <div data-slot="detail-field" class="flex min-w-0 flex-col gap-0.5 rounded-md bg-surface-raised-base px-3 py-2">
      <span class="text-[11px] text-text-weaker">{props.label}</span>
      <span class="break-words text-12-regular text-text-base">{shown()}</span>
    </div>
  )
}

function Chips(props: { items: string[]; tone: Tone; mono?: boolean }): JSX.Element {
  return (
    <div class="flex flex-wrap gap-1.5">
      <For each={props.items}>
        {(item) => (
          <Chip tone={props.tone} faint={props.tone !== 'plain'} class={props.mono ? 'font-mono' : ''}>
            {item}
          </Chip>
        )}
      </For>
    </div>
  )
}

export function CustomerDetailPanel(props: CustomerDetailPanelProps): JSX.Element {
  const dialog = useDialog()
  const tags = () => bag(props.client.tags) ?? {}
  const timeline = () => bag(tags().timeline)
  const decision = () => bag(tags().decision_process)
  const source = () => bag(tags().source)
  const interactions = () =>
    Array.isArray(tags().interactions) ? (tags().interactions as unknown[]).map((entry) => bag(entry) ?? {}).reverse() : []
  const readiness = () => readinessBadge(props.client.readiness)

  const edit = () => dialog.show(() => <CustomerEditor client={props.client} onSave={props.onUpdate} />)
  const remove = () => {
    const name = props.client.name
    dialog.show(() => (
      <ConfirmDeleteDialog
        title="Xoá khách hàng?"
        message={`Bạn có chắc muốn xoá khách hàng ${name}? Hành động này không thể hoàn tác.`}
        onConfirm={props.onDelete}
        loading={props.actionLoading}
      />
    ))
  }

  return (
    <DetailSheet
      component="customer-detail-panel"
      level={50}
      onEdit={edit}
      onDelete={remove}
      onClose={props.onClose}
      header={
        <>
          <div data-slot="detail-name" class="truncate text-16-medium text-text-strong">
            {props.client.name}
          </div>
          <div data-slot="detail-phone" class="text-12-regular text-text-weak">
            {props.client.phone || 'Chưa có SĐT'}
          </div>
        </>
      }
    >
      <div data-slot="detail-body" class="no-scrollbar flex flex-1 flex-col gap-4 overflow-y-auto px-4 pb-40 pt-4">
        <div class="flex flex-wrap items-center gap-1.5">
          <Chip tone={readiness()[1]} class="!text-[12px]" title="Độ nóng">
            <span data-slot="detail-readiness">{readiness()[0]}</span>
          </Chip>
          <Chip tone="plain" title="Trạng thái">
            <span data-slot="detail-status">{clientStatusLabel(props.client.status)}</span>
          </Chip>
        </div>
        <Show when={bag(tags().budget)}>
          {(budget) => (
            <div data-slot="detail-budget" class="flex flex-col gap-1 rounded-md bg-surface-raised-base px-3 py-2">
              <span class="text-12-regular text-text-weak">Ngân sách</span>
              <span data-slot="detail-budget-amount" class="text-20-medium text-text-strong">
                {formatBudgetAmounts(budget())}
              </span>
              <Show when={asText(budget().notes)}>
                <span class="text-[11px] text-text-weaker">{asText(budget().notes)}</span>
              </Show>
            </div>
          )}
        </Show>
        <div data-slot="detail-fields" class="grid grid-cols-2 gap-2">
          <DetailField label="Email" value={tags().email} />
          <DetailField label="Tuổi" value={tags().age} />
          <DetailField label="Nghề nghiệp" value={tags().occupation} />
          {/* The channel and the urgency are shown as stored keys, not labels: the editor is where they are named. */}
          <DetailField label="Nguồn" value={source()?.channel} />
        </div>
        <Show when={timeline()}>
          {(entry) => (
            <DetailSection title="Tiến độ">
              <div class="grid grid-cols-2 gap-2">
                <DetailField label="Độ gấp" value={entry().urgency} />
                <DetailField label="Deadline" value={entry().deadline} />
              </div>
              <Show when={asText(entry().notes)}>
                <p class="whitespace-pre-wrap text-12-regular text-text-base">{asText(entry().notes)}</p>
              </Show>
            </DetailSection>
          )}
        </Show>
        <Show when={decision()}>
          {(entry) => (
            <DetailSection title="Quy trình quyết định">
              <div class="grid grid-cols-2 gap-2">
                <DetailField label="Người liên hệ" value={entry().main_contact} />
                <DetailField label="Người quyết định" value={entry().decision_maker} />
              </div>
            </DetailSection>
          )}
        </Show>
        <Show when={texts(tags().requirements).length > 0}>
          <DetailSection title="Yêu cầu">
            <Chips items={texts(tags().requirements)} tone="plain" />
          </DetailSection>
        </Show>
        <Show when={texts(tags().preferences).length > 0}>
          <DetailSection title="Ưu tiên">
            <Chips items={texts(tags().preferences)} tone="success" />
          </DetailSection>
        </Show>
        <Show when={texts(tags().dealbreakers).length > 0}>
          <DetailSection title="Không chấp nhận">
            <Chips items={texts(tags().dealbreakers)} tone="critical" />
          </DetailSection>
        </Show>
        <NotesSection notes={asText(tags().notes)} />
        <Show when={interactions().length > 0}>
          <DetailSection title={`Lịch sử tương tác (${interactions().length})`}>
            <For each={interactions()}>
              {(entry) => {
                const insights = () => bag(entry.insights) ?? {}
                return (
                  <div data-slot="interaction" class="flex flex-col gap-1.5 rounded-md bg-surface-raised-base px-3 py-2">
                    <div class="flex items-baseline justify-between gap-2">
                      <span class="text-[11px] text-text-strong">{clientInteractionType(String(entry.type ?? ''))}</span>
                      <span data-slot="interaction-date" class="text-[10px] text-text-weaker">
                        {formatDateTime(entry.date as DateTime)}
                      </span>
                    </div>
                    <Show when={asText(entry.summary)}>
                      <span data-slot="interaction-summary" class="text-12-regular text-text-base">
                        {asText(entry.summary)}
                      </span>
                    </Show>
                    <Show when={asText(entry.notes)}>
                      <span class="text-[11px] text-text-weak">{asText(entry.notes)}</span>
                    </Show>
                    <Show when={texts(entry.listing_codes).length > 0}>
                      <Chips items={texts(entry.listing_codes)} tone="info" mono />
                    </Show>
                    <Show when={texts(insights().signals).length > 0}>
                      <Chips items={texts(insights().signals)} tone="success" />
                    </Show>
                    <Show when={texts(insights().objections).length > 0}>
                      <Chips items={texts(insights().objections)} tone="warning" />
                    </Show>
                  </div>
                )
              }}
            </For>
          </DetailSection>
        </Show>
        <Show when={asText(source()?.first_message)}>
          <DetailSection title="Tin nhắn đầu tiên">
            <p class="whitespace-pre-wrap text-12-regular text-text-base">{asText(source()?.first_message)}</p>
          </DetailSection>
        </Show>
        <SuggestedPrompts suggestions={customerSuggestions(props.client.name ?? '')} />
        <footer data-slot="detail-dates" class="flex flex-col gap-0.5 border-t border-border-weak-base pt-3 text-[11px] text-text-weaker">
          <span>Tạo: {formatDate(props.client.createdAt)}</span>
          <span>Cập nhật: {formatDate(props.client.updatedAt)}</span>
        </footer>
      </div>
    </DetailSheet>
  )
}
