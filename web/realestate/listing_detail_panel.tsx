// Everything about one listing in a sheet at the window's right edge: its figures and tags laid out
// by kind, the activity recorded on it, its notes, suggested prompts and dates. Editing and
// deleting open their dialogs; the owner does the server work behind the callbacks.
import { For, Show, type JSX } from 'solid-js'
import { useDialog } from '../shell/dialog'
import { Chip } from './chip'
import { ConfirmDeleteDialog } from './confirm_delete_dialog'
import { DetailSection, DetailSheet, NotesSection } from './detail_parts'
import { formatDate, formatPrice } from './format'
import { ListingEditor } from './listing_editor'
import { contactType, interestedStatus, interestLevel, listingGroups, objectFieldLines, outcome, withWhom } from './listing_groups'
import { SuggestedPrompts } from './suggested_prompts'
import { listingSuggestions } from './suggestions'
import type { NormalizedTagDef } from './tag_defs'
import { useListingTags } from './tag_service'
import { categoryChip, listingStatusLabel } from './labels'
import type { DateTime, Listing, ListingChanges } from './types'

export interface ListingDetailPanelProps {
  listing?: Listing
  onClose: () => void
  onUpdate: (changes: ListingChanges) => Promise<unknown>
  onDelete: () => Promise<unknown>
  actionLoading?: boolean
}

type Record_ = Record<string, unknown>
const list = (value: unknown): Record_[] => (Array.isArray(value) ? (value as Record_[]) : [])
const texts = (value: unknown): string[] => (Array.isArray(value) ? value.map(String) : [])
const asText = (value: unknown) => (typeof value === 'string' ? value : '')

function ValueBox(props: { name: string; text?: string }): JSX.Element {
  return (
    <Show when={props.text}>
      <div data-slot="value-box" class="flex flex-col gap-0.5 rounded-md bg-surface-raised-base px-3 py-2">
        <span class="text-[11px] text-text-weaker">{props.name}</span>
        <span class="text-14-medium text-text-strong">{props.text}</span>
      </div>
    </Show>
  )
}

export function ListingDetailPanel(props: ListingDetailPanelProps): JSX.Element {
  return <Show when={props.listing}>{(listing) => <PanelBody {...props} listing={listing()} />}</Show>
}

function PanelBody(props: ListingDetailPanelProps & { listing: Listing }): JSX.Element {
  const dialog = useDialog()
  const catalog = useListingTags()
  const tags = () => (props.listing.tags ?? {}) as Record_
  const groups = () => listingGroups(catalog.getPopulatedTags(tags()))
  const valueText = (def: NormalizedTagDef) => catalog.formatTagValue(def, tags()[def.key])
  const propertyType = () => {
    const def = catalog.getTagByKey('property_type')
    const value = tags().property_type
    if (!def || value === undefined || value === null || value === '') return undefined
    return catalog.getTagLabel(def, String(value))
  }

  const edit = () => dialog.show(() => <ListingEditor listing={props.listing} onSave={props.onUpdate} />)
  const remove = () => {
    const code = props.listing.code
    dialog.show(() => (
      <ConfirmDeleteDialog
        title="Xoá tin đăng?"
        message={`Bạn có chắc muốn xoá tin ${code}? Hành động này không thể hoàn tác.`}
        onConfirm={props.onDelete}
        loading={props.actionLoading}
      />
    ))
  }

  const objectBox = (def: NormalizedTagDef) => (
    <For each={objectFieldLines(def, tags()[def.key])}>
      {([name, text]) => (
        <div class="text-12-regular">
          <span class="text-text-weak">{name}: </span>
          <span class="text-text-base">{text}</span>
        </div>
      )}
    </For>
  )

  return (
    <DetailSheet
      component="listing-detail-panel"
      level={40}
      onEdit={edit}
      onDelete={remove}
      onClose={props.onClose}
      header={
        <>
          <div data-slot="detail-code" class="text-16-medium text-text-strong">
            {props.listing.code}
          </div>
          <div data-slot="detail-address" class="truncate text-12-regular text-text-weak">
            {asText(tags().address)}
          </div>
        </>
      }
    >
      <Show
        when={catalog.loaded()}
        fallback={<div class="flex flex-1 items-center justify-center text-14-regular text-text-weak">Đang tải...</div>}
      >
        <div data-slot="detail-body" class="no-scrollbar flex flex-1 flex-col gap-4 overflow-y-auto px-4 pb-40 pt-4">
          <div class="flex flex-wrap gap-1.5">
            <Chip tone={categoryChip(tags().category).tone}>{categoryChip(tags().category).label}</Chip>
            <Show when={propertyType()}>{(label) => <Chip tone="plain">{label()}</Chip>}</Show>
            <Chip tone="plain">{listingStatusLabel(props.listing.status)}</Chip>
          </div>
          <div data-slot="detail-price" class="flex flex-col gap-0.5">
            <span class="text-12-regular text-text-weak">Giá</span>
            <span class="text-20-medium text-text-strong">{formatPrice(props.listing.price)}</span>
          </div>
          <Show when={groups().basic.length > 0}>
            <div data-slot="detail-figures" class="grid grid-cols-2 gap-2">
              <For each={groups().basic}>{(def) => <ValueBox name={def.name} text={valueText(def)} />}</For>
            </div>
          </Show>
          <Show when={groups().location.length > 0}>
            <DetailSection title="Vị trí">
              <For each={groups().location}>
                {(def) => (
                  <Show when={valueText(def)}>
                    <div class="text-12-regular">
                      <span class="text-text-weak">{def.name}: </span>
                      <span class="text-text-base">{valueText(def)}</span>
                    </div>
                  </Show>
                )}
              </For>
            </DetailSection>
          </Show>
          <Show when={groups().condition.length > 0}>
            <DetailSection title="Tình trạng & Pháp lý">
              <div class="grid grid-cols-2 gap-2">
                <For each={groups().condition}>{(def) => <ValueBox name={def.name} text={valueText(def)} />}</For>
              </div>
            </DetailSection>
          </Show>
          <For each={groups().objects}>
            {(def) => (
              <Show when={objectFieldLines(def, tags()[def.key]).length > 0}>
                <DetailSection title={def.name}>{objectBox(def)}</DetailSection>
              </Show>
            )}
          </For>
          <For each={groups().arrays}>
            {(def) => (
              <Show when={list(tags()[def.key]).length > 0}>
                <DetailSection title={def.name}>
                  <div class="flex flex-wrap gap-1.5">
                    <For each={texts(tags()[def.key])}>
                      {(item) => <Chip tone="plain">{def.values?.length ? catalog.getTagLabel(def, item) : item}</Chip>}
                    </For>
                  </div>
                </DetailSection>
              </Show>
            )}
          </For>
          <Show when={groups().sellerIntent.length > 0}>
            <DetailSection title="💼 Thông tin người bán">
              <For each={groups().sellerIntent}>
                {(def) => (
                  <Show when={objectFieldLines(def, tags()[def.key]).length > 0}>
                    <div data-slot="seller-box" class="flex flex-col gap-1 rounded-md bg-surface-raised-base px-3 py-2">
                      <span class="text-12-medium text-text-strong">{def.name}</span>
                      {objectBox(def)}
                    </div>
                  </Show>
                )}
              </For>
            </DetailSection>
          </Show>
          <Activity tags={tags()} />
          <NotesSection notes={asText(tags().notes)} />
          <SuggestedPrompts suggestions={listingSuggestions(asText(tags().address), props.listing.code)} />
          <footer data-slot="detail-dates" class="flex flex-col gap-0.5 text-[11px] text-text-weaker">
            <span>Tạo: {formatDate(props.listing.createdAt)}</span>
            <span>Cập nhật: {formatDate(props.listing.updatedAt)}</span>
          </footer>
        </div>
      </Show>
    </DetailSheet>
  )
}

/** Contacts, viewings and interested customers, read from the tags directly. */
function Activity(props: { tags: Record_ }): JSX.Element {
  const interactions = () => [...list(props.tags.interactions)].reverse()
  const viewings = () => [...list(props.tags.viewings)].reverse()
  const interested = () => list(props.tags.interested_clients)
  const insightChips = (insights: unknown) => {
    const i = (insights ?? {}) as Record_
    return [...texts(i.signals).map((t) => ['success', t] as const), ...texts(i.price_hints).map((t) => ['warning', t] as const)]
  }
  return (
    <>
      <Show when={interactions().length > 0}>
        <DetailSection title={`📅 Lịch sử tương tác (${interactions().length})`}>
          <For each={interactions()}>
            {(entry) => (
              <div data-slot="interaction" class="flex flex-col gap-1 rounded-md bg-surface-raised-base px-3 py-2 text-12-regular">
                <div class="flex justify-between gap-2">
                  <span class="text-text-strong">{contactType(String(entry.type ?? ''))}</span>
                  <span class="text-text-weaker">{formatDate(entry.date as DateTime)}</span>
                </div>
                <Show when={entry.with_whom}>
                  <span class="text-text-weak">Với: {withWhom(String(entry.with_whom))}</span>
                </Show>
                <Show when={asText(entry.notes)}>
                  <span class="text-text-base">{asText(entry.notes)}</span>
                </Show>
                <Show when={entry.outcome}>
                  <div>
                    <Chip tone={outcome(String(entry.outcome))[1]}>{outcome(String(entry.outcome))[0]}</Chip>
                  </div>
                </Show>
                <Show when={insightChips(entry.insights).length > 0}>
                  <div class="flex flex-wrap gap-1">
                    <For each={insightChips(entry.insights)}>
                      {([tone, text]) => (
                        <Chip tone={tone} faint>
                          {text}
                        </Chip>
                      )}
                    </For>
                  </div>
                </Show>
              </div>
            )}
          </For>
        </DetailSection>
      </Show>
      <Show when={viewings().length > 0}>
        <DetailSection title={`👁️ Lịch sử xem nhà (${viewings().length})`}>
          <For each={viewings()}>
            {(entry) => {
              const feedback = () => (entry.client_feedback ?? {}) as Record_
              const followUp = () => (entry.follow_up ?? {}) as Record_
              return (
                <div data-slot="viewing" class="flex flex-col gap-1 rounded-md bg-surface-raised-base px-3 py-2 text-12-regular">
                  <div class="flex justify-between gap-2">
                    <span class="text-text-strong">{asText(entry.client_name)}</span>
                    <span class="text-text-weaker">{formatDate(entry.date as DateTime)}</span>
                  </div>
                  <Show when={entry.duration_minutes !== undefined && entry.duration_minutes !== null}>
                    <span class="text-text-weak">Thời gian: {String(entry.duration_minutes)} phút</span>
                  </Show>
                  <Show when={feedback().interest_level}>
                    <div>
                      <Chip tone={interestLevel(String(feedback().interest_level))[1]}>
                        {interestLevel(String(feedback().interest_level))[0]}
                      </Chip>
                    </div>
                  </Show>
                  <Show when={texts(feedback().likes).length > 0}>
                    <div class="flex flex-wrap gap-1">
                      <For each={texts(feedback().likes)}>{(t) => <Chip tone="success" faint>{`+ ${t}`}</Chip>}</For>
                    </div>
                  </Show>
                  <Show when={texts(feedback().dislikes).length + texts(feedback().objections).length > 0}>
                    <div class="flex flex-wrap gap-1">
                      <For each={texts(feedback().dislikes)}>{(t) => <Chip tone="critical" faint>{`- ${t}`}</Chip>}</For>
                      <For each={texts(feedback().objections)}>{(t) => <Chip tone="warning" faint>{`⚠️ ${t}`}</Chip>}</For>
                    </div>
                  </Show>
                  <Show when={asText(followUp().next_action)}>
                    <span class="text-text-base">📌 {asText(followUp().next_action)}</span>
                  </Show>
                </div>
              )
            }}
          </For>
        </DetailSection>
      </Show>
      <Show when={interested().length > 0}>
        <DetailSection title={`👥 Khách quan tâm (${interested().length})`}>
          <For each={interested()}>
            {(entry) => (
              <div
                data-slot="interested-client"
                class="flex items-start justify-between gap-2 rounded-md bg-surface-raised-base px-3 py-2 text-12-regular"
              >
                <div class="flex flex-col gap-0.5">
                  <span class="text-text-strong">{asText(entry.client_name)}</span>
                  <span class="text-text-weaker">{formatDate(entry.interest_date as DateTime)}</span>
                  <Show when={entry.offered_price !== undefined && entry.offered_price !== null}>
                    <span class="text-icon-success-active">Trả giá: {formatPrice(Number(entry.offered_price))}</span>
                  </Show>
                </div>
                <Chip tone={interestedStatus(String(entry.status ?? 'interested'))[1]}>
                  {interestedStatus(String(entry.status ?? 'interested'))[0]}
                </Chip>
              </div>
            )}
          </For>
        </DetailSection>
      </Show>
    </>
  )
}
