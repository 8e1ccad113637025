import { Switch as KobalteSwitch } from '@kobalte/core/switch'
import { Show, splitProps, type JSX } from 'solid-js'

export type SwitchProps = {
  children?: JSX.Element
  hideLabel?: boolean
  description?: JSX.Element
  checked?: boolean
  defaultChecked?: boolean
  onChange?: (checked: boolean) => void
  disabled?: boolean
  readOnly?: boolean
  name?: string
  value?: string
  [other: string]: unknown
}

export function Switch(props: SwitchProps) {
  const [local, rest] = splitProps(props, ['children', 'hideLabel', 'description'])
  return (
    <KobalteSwitch data-component="switch" {...(rest as object)}>
      <KobalteSwitch.Input data-slot="switch-input" />
      <Show when={local.children}>
        <KobalteSwitch.Label data-slot="switch-label" classList={{ 'sr-only': !!local.hideLabel }}>
          {local.children}
        </KobalteSwitch.Label>
      </Show>
      <Show when={local.description}>
        <KobalteSwitch.Description data-slot="switch-description">{local.description}</KobalteSwitch.Description>
      </Show>
      <KobalteSwitch.ErrorMessage data-slot="switch-error" />
      <KobalteSwitch.Control data-slot="switch-control">
        <KobalteSwitch.Thumb data-slot="switch-thumb" />
      </KobalteSwitch.Control>
    </KobalteSwitch>
  )
}
