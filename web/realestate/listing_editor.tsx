// The dialog in which the user changes one listing's price, status and tags. Its fields follow the
// server's tag definitions: the required ones, the optional ones that hold a value, and optional
// ones the user adds.
import { createEffect, createMemo, For, Match, on, Show, Switch, type JSX } from 'solid-js'
import { createStore } from 'solid-js/store'
import { Dialog } from '../shell/dialog_frame'
import { Button, TextField } from '../shell/ui'
import { EditorForm, EditorSection, useEditorSubmit } from './editor_parts'
import { ChoiceField, NumberField, ToggleChips, type Option } from './form_fields'
import { baseValues, editorSections, fieldKey, hasSchema, listingChanges, startValues, toggled, type FormValues } from './listing_form'
import type { NormalizedTagDef, NormalizedTagField } from './tag_defs'
import { useListingTags } from './tag_service'
import { listingStatusOptions } from './labels'
import type { Listing, ListingChanges } from './types'

export interface ListingEditorProps {
  listing: Listing
  onSave: (changes: ListingChanges) => Promise<unknown>
}

const statusOptions: Option[] = listingStatusOptions.map((o) => ({ key: o.value, label: o.label }))

export function ListingEditor(props: ListingEditorProps): JSX.Element {
  const catalog = useListingTags()
  const [form, setForm] = createStore<FormValues>(baseValues(props.listing))
  const set = (key: string, value: unknown) => setForm(key, value as never)

  createEffect(
    on(catalog.loaded, (loaded) => {
      if (loaded && catalog.tags().length > 0) setForm(startValues(props.listing, catalog.tags()))
    }),
  )

  // Read once per change of the catalogue or of the shown tags, never per key typed.
  const sections = createMemo(() => editorSections(catalog.tags(), (form.visibleOptional as string[] | undefined) ?? []))

  const save = useEditorSubmit(
    () => form,
    (patch) => setForm({ ...patch }),
    () => props.onSave(listingChanges(catalog.tags(), form)),
  )

  const schemaField = (def: NormalizedTagDef, key: string, field: NormalizedTagField) => {
    const name = fieldKey(def.key, key)
    return (
      <Switch fallback={<TextField label={field.name} value={String(form[name] ?? '')} onChange={(text) => set(name, text)} />}>
        <Match when={field.type === 'enum' && field.values?.length}>
          <ChoiceField options={field.values!} value={form[name]} placeholder={field.name} onChange={(k) => set(name, k)} />
        </Match>
        <Match when={field.type === 'number'}>
          <NumberField label={field.name} value={Number(form[name]) || 0} onChange={(n) => set(name, n)} />
        </Match>
      </Switch>
    )
  }

  const tagField = (def: NormalizedTagDef) => (
    <Switch
      fallback={
        <TextField
          label={def.name}
          name={def.key}
          multiline={def.key === 'notes'}
          value={String(form[def.key] ?? '')}
          onChange={(text) => set(def.key, text)}
        />
      }
    >
      <Match when={def.type === 'object'}>
        <Show when={hasSchema(def)}>
          <fieldset data-slot="object-tag" class="flex flex-col gap-2 rounded-md border border-border-weak-base p-3">
            <legend class="px-1 text-12-medium text-text-base">{def.name}</legend>
            <For each={Object.entries(def.schema!)}>{([key, field]) => schemaField(def, key, field)}</For>
          </fieldset>
        </Show>
      </Match>
      <Match when={def.type === 'enum' && def.values?.length}>
        <ChoiceField options={def.values!} value={form[def.key]} placeholder={def.name} onChange={(k) => set(def.key, k)} />
      </Match>
      <Match when={def.type === 'number'}>
        <NumberField
          label={def.unit ? `${def.name} (${def.unit})` : def.name}
          name={def.key}
          value={Number(form[def.key]) || 0}
          onChange={(n) => set(def.key, n)}
        />
      </Match>
      <Match when={def.type === 'array' && def.values?.length}>
        <ToggleChips
          label={def.name}
          options={def.values!}
          selected={form[def.key]}
          onToggle={(k) => set(def.key, toggled(form[def.key], k))}
        />
      </Match>
    </Switch>
  )

  return (
    <Dialog title={`Sửa tin ${props.listing.code}`} size="large">
      <div data-component="listing-editor" class="flex min-h-0 flex-1 flex-col px-4 pb-4">
        <Show
          when={catalog.loaded()}
          fallback={<div class="flex h-40 items-center justify-center text-14-regular text-text-weak">Đang tải...</div>}
        >
          <EditorForm onSubmit={save} error={String(form.error ?? '')} saving={!!form.saving}>
            <div class="grid grid-cols-2 gap-3">
              <NumberField label="Giá (tỷ)" name="price" showZero value={Number(form.price) || 0} onChange={(n) => set('price', n)} />
              <ChoiceField options={statusOptions} value={form.status} placeholder="Trạng thái" onChange={(k) => set('status', k)} />
            </div>
            <EditorSection title="Thông tin bắt buộc">
              <For each={sections().required}>{tagField}</For>
            </EditorSection>
            <Show when={sections().shownOptional.length > 0}>
              <EditorSection title="Thông tin thêm">
                <For each={sections().shownOptional}>{tagField}</For>
              </EditorSection>
            </Show>
            <Show when={sections().addable.length > 0}>
              <EditorSection title="Thêm trường">
                <div class="flex flex-wrap gap-1.5">
                  <For each={sections().addable}>
                    {(def) => (
                      <Button
                        type="button"
                        size="small"
                        data-slot="add-field"
                        onClick={() => set('visibleOptional', [...((form.visibleOptional as string[]) ?? []), def.key])}
                      >
                        {`+ ${def.name}`}
                      </Button>
                    )}
                  </For>
                </div>
              </EditorSection>
            </Show>
          </EditorForm>
        </Show>
      </div>
    </Dialog>
  )
}
