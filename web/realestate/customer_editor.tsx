// The dialog in which the user edits one customer. Its fields are a fixed table: the basic fields
// and the required block always, optional fields while they hold a value or once the user adds them.
import { For, Match, Show, Switch, type JSX } from 'solid-js'
import { createStore } from 'solid-js/store'
import { Dialog } from '../shell/dialog_frame'
import { Button, TextField } from '../shell/ui'
import { customerChanges, customerFormFrom, isShown, optionalKeys, type CustomerForm, type OptionalKey } from './customer_form'
import { clientField } from './customer_schema'
import { clientReadinessOptions, clientStatusOptions } from './labels'
import { EditorForm, EditorSection, useEditorSubmit } from './editor_parts'
import { ChoiceField, NumberField, ToggleChips, type Option } from './form_fields'
import { toggled } from './listing_form'
import type { Client, ClientChanges } from './types'

export interface CustomerEditorProps {
  client: Client
  onSave: (changes: ClientChanges) => Promise<unknown>
}

const toOptions = (options: readonly { value: string; label: string }[]): Option[] => options.map((o) => ({ key: o.value, label: o.label }))
const statusOptions = toOptions(clientStatusOptions)
const readinessOptions = toOptions(clientReadinessOptions)

/** The fields of the table's optional part, drawn in its order before the grouped ones. */
const plainOptional = optionalKeys.filter((key) => clientField(key).part === 'optional')

function Pair(props: { title: string; children: JSX.Element }): JSX.Element {
  return (
    <div data-slot="editor-pair" class="flex flex-col gap-1.5">
      <span class="text-12-medium text-text-weak">{props.title}</span>
      <div class="grid grid-cols-2 gap-3">{props.children}</div>
    </div>
  )
}

export function CustomerEditor(props: CustomerEditorProps): JSX.Element {
  const [form, setForm] = createStore<CustomerForm>(customerFormFrom(props.client))
  const shown = (key: OptionalKey) => isShown(key, form)
  const anyShown = () => optionalKeys.some(shown)
  const hidden = () => optionalKeys.filter((key) => !shown(key))

  const save = useEditorSubmit(
    () => form,
    (patch) => setForm(patch),
    () => props.onSave(customerChanges(form)),
  )

  const number = (name: 'budget_min' | 'budget_max' | 'age' | 'area_min' | 'area_max', label: string) => (
    <NumberField label={label} name={name} value={form[name]} onChange={(value) => setForm(name, value)} />
  )

  const optionalField = (key: OptionalKey) => {
    const field = clientField(key)
    return (
      <Switch>
        <Match when={field.kind === 'number'}>{number('age', field.name)}</Match>
        <Match when={field.kind === 'multiselect'}>
          <ToggleChips
            label={field.name}
            options={field.values!}
            tone="success"
            selected={form[key as 'property_types' | 'location_types']}
            onToggle={(value) => setForm(key as 'property_types' | 'location_types', (list) => toggled(list, value))}
          />
        </Match>
        <Match when={field.kind === 'enum'}>
          <ChoiceField
            variant="ghost"
            name={key}
            options={field.values!}
            value={form.purpose}
            placeholder={field.name}
            onChange={(value) => setForm('purpose', value)}
          />
        </Match>
        <Match when={field.kind === 'text' || field.kind === 'list' || field.kind === 'notes'}>
          <TextField
            label={field.name}
            name={key}
            multiline={field.kind === 'notes'}
            value={form[key as 'email' | 'occupation' | 'districts' | 'notes']}
            onChange={(text) => setForm(key as 'email' | 'occupation' | 'districts' | 'notes', text)}
          />
        </Match>
      </Switch>
    )
  }

  return (
    <Dialog title={`Sửa khách hàng: ${props.client.name ?? ''}`} size="large">
      <div data-component="customer-editor" class="flex min-h-0 flex-1 flex-col px-4 pb-4">
        <EditorForm onSubmit={save} error={form.error} saving={form.saving} ruled>
          <div class="grid grid-cols-2 gap-3">
            <TextField label="Tên" name="name" value={form.name} onChange={(text) => setForm('name', text)} />
            <TextField label="Số điện thoại" name="phone" value={form.phone} onChange={(text) => setForm('phone', text)} />
          </div>
          <div class="grid grid-cols-2 gap-3">
            <ChoiceField
              variant="ghost"
              name="status"
              options={statusOptions}
              value={form.status}
              placeholder="Trạng thái"
              onChange={(v) => setForm('status', v)}
            />
            <ChoiceField
              variant="ghost"
              name="readiness"
              options={readinessOptions}
              value={form.readiness}
              placeholder="Độ nóng"
              onChange={(v) => setForm('readiness', v)}
            />
          </div>
          <EditorSection title="Thông tin bắt buộc">
            <ChoiceField
              variant="ghost"
              name="category"
              options={clientField('category').values!}
              value={form.category}
              placeholder="Nhu cầu"
              onChange={(v) => setForm('category', v)}
            />
            <Pair title="Ngân sách (tỷ)">
              {number('budget_min', 'Tối thiểu')}
              {number('budget_max', 'Tối đa')}
            </Pair>
          </EditorSection>
          <Show when={anyShown()}>
            <EditorSection title="Thông tin thêm">
              <For each={plainOptional.filter(shown)}>{optionalField}</For>
              <Show when={shown('area')}>
                <Pair title="Diện tích mong muốn (m²)">
                  {number('area_min', 'Tối thiểu')}
                  {number('area_max', 'Tối đa')}
                </Pair>
              </Show>
              <Show when={shown('bedrooms')}>
                <NumberField
                  label="Phòng ngủ (tối thiểu)"
                  name="bedrooms_min"
                  whole
                  value={form.bedrooms_min}
                  onChange={(value) => setForm('bedrooms_min', value)}
                />
              </Show>
              <Show when={shown('timeline')}>
                <ChoiceField
                  variant="ghost"
                  name="timeline"
                  options={clientField('timeline').values!}
                  value={form.timeline_urgency}
                  placeholder="Thời gian"
                  onChange={(v) => setForm('timeline_urgency', v)}
                />
              </Show>
              <Show when={shown('source')}>
                <ChoiceField
                  variant="ghost"
                  name="source"
                  options={clientField('source').values!}
                  value={form.source_channel}
                  placeholder="Nguồn lead"
                  onChange={(v) => setForm('source_channel', v)}
                />
              </Show>
            </EditorSection>
          </Show>
          <Show when={hidden().length > 0}>
            <EditorSection title="Thêm trường">
              <div class="flex flex-wrap gap-1.5">
                <For each={hidden()}>
                  {(key) => (
                    <Button
                      type="button"
                      size="small"
                      data-slot="add-field"
                      onClick={() => setForm('visibleOptional', (list) => [...list, key])}
                    >
                      {`+ ${clientField(key).name}`}
                    </Button>
                  )}
                </For>
              </div>
            </EditorSection>
          </Show>
        </EditorForm>
      </div>
    </Dialog>
  )
}
