// The app's checkbox over the headless one; the to-do card shows read-only ones.
import { Checkbox as Kobalte } from '@kobalte/core/checkbox'
import { Show, type JSX } from 'solid-js'

export interface CheckboxProps {
  checked?: boolean
  readOnly?: boolean
  onChange?: (checked: boolean) => void
  children?: JSX.Element
}

export function Checkbox(props: CheckboxProps): JSX.Element {
  return (
    <Kobalte data-component="checkbox" checked={props.checked} readOnly={props.readOnly} onChange={props.onChange}>
      <Kobalte.Input data-slot="checkbox-checkbox-input" />
      <Kobalte.Control data-slot="checkbox-checkbox-control">
        <Kobalte.Indicator data-slot="checkbox-checkbox-indicator">
          <svg width="10" height="10" viewBox="0 0 12 12" fill="none" aria-hidden="true">
            <path d="M3 7.17905L5.02703 8.85135L9 3.5" stroke="currentColor" stroke-width="1.5" stroke-linecap="square" />
          </svg>
        </Kobalte.Indicator>
      </Kobalte.Control>
      <div data-slot="checkbox-checkbox-content">
        <Show when={props.children}>
          <Kobalte.Label data-slot="checkbox-checkbox-label">{props.children}</Kobalte.Label>
        </Show>
      </div>
    </Kobalte>
  )
}
