// The drop-downs above the listings and customers tables: a plain select whose shown value always
// follows the filter it sets.
import { For, type JSX } from 'solid-js'
import type { Option } from './form_fields'

export function FilterSelect(props: {
  slot: string
  options: readonly Option[]
  value: string
  onChange: (value: string) => void
}): JSX.Element {
  return (
    <select
      data-slot={props.slot}
      class="h-8 rounded-md border border-border-weak-base bg-background-base px-2 text-12-regular text-text-base"
      value={props.value}
      onChange={(event) => props.onChange(event.currentTarget.value)}
    >
      <For each={props.options}>{(option) => <option value={option.key}>{option.label}</option>}</For>
    </select>
  )
}
