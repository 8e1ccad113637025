// The editors' field kinds over the kit: numbers typed as text, single choices, toggle chips.
import { createEffect, createSignal, For, on, untrack, type JSX } from 'solid-js'
import { Select, TextField } from '../shell/ui'
import { toneClass } from './chip'
import { readTypedNumber } from './typed_number'

export interface Option {
  key: string
  label: string
}

/**
 * A number typed as text: the field keeps what the user typed ("2," on the way to "2,5") and hands
 * its owner the number it reads, or 0. Text that does not read whole as that number says under the
 * field what will be stored, before the user saves. It shows nothing for 0 unless `showZero`.
 */
export function NumberField(props: {
  label: string
  value: number
  onChange: (value: number) => void
  showZero?: boolean
  /** Whole numbers only: what is typed is cut to its whole part. */
  whole?: boolean
  name?: string
}): JSX.Element {
  const rules = () => ({ whole: props.whole, showZero: props.showZero })
  const shown = (value: number) => (value === 0 && !props.showZero ? '' : String(value))
  const [text, setText] = createSignal(shown(Number(props.value) || 0))
  // A value set from outside (the start values arriving, maybe before this first runs) replaces the
  // text; the user's own typing, which already reads as that value, does not.
  createEffect(
    on(
      () => Number(props.value) || 0,
      (value) => {
        if (untrack(() => readTypedNumber(text(), rules()).value) !== value) setText(shown(value))
      },
    ),
  )
  const note = () => readTypedNumber(text(), rules()).note
  return (
    <TextField
      type="text"
      inputmode="decimal"
      label={props.label}
      name={props.name}
      value={text()}
      validationState={note() ? 'invalid' : undefined}
      error={note()}
      onChange={(typed) => {
        setText(typed)
        props.onChange(readTypedNumber(typed, rules()).value)
      }}
    />
  )
}

/** A single choice; clearing it changes nothing. */
export function ChoiceField(props: {
  options: Option[]
  value: unknown
  placeholder: string
  onChange: (key: string) => void
  variant?: 'secondary' | 'ghost'
  name?: string
}): JSX.Element {
  return (
    <Select<Option>
      options={props.options}
      current={props.options.find((option) => option.key === props.value)}
      value={(option) => option.key}
      label={(option) => option.label}
      placeholder={props.placeholder}
      variant={props.variant ?? 'secondary'}
      data-name={props.name}
      class="w-full justify-between"
      onSelect={(option) => option && props.onChange(option.key)}
    />
  )
}

/** One toggle chip per option; a chip shows whether its key is in `selected`. */
export function ToggleChips(props: {
  label: string
  options: Option[]
  selected: unknown
  onToggle: (key: string) => void
  tone?: 'info' | 'success'
}): JSX.Element {
  const isOn = (key: string) => Array.isArray(props.selected) && (props.selected as unknown[]).includes(key)
  return (
    <div data-slot="toggle-chips" class="flex flex-col gap-1.5">
      <span class="text-12-medium text-text-weak">{props.label}</span>
      <div class="flex flex-wrap gap-1.5">
        <For each={props.options}>
          {(option) => (
            <button
              type="button"
              data-slot="toggle-chip"
              data-selected={isOn(option.key) ? 'true' : 'false'}
              aria-pressed={isOn(option.key)}
              class="rounded-md border px-2 py-1 text-12-regular transition-colors"
              classList={{
                [toneClass(props.tone ?? 'info', 'toggle')]: isOn(option.key),
                'border-border-base bg-surface-raised-base text-text-base': !isOn(option.key),
              }}
              onClick={() => props.onToggle(option.key)}
            >
              {option.label}
            </button>
          )}
        </For>
      </div>
    </div>
  )
}
