import { TextField as KobalteTextField } from '@kobalte/core/text-field'
import { createSignal, Show, splitProps, type ComponentProps, type JSX } from 'solid-js'
import { IconButton } from './icon_button'
import { Tooltip } from './tooltip'

export type TextFieldProps = Omit<ComponentProps<'input'>, 'onChange' | 'value' | 'onKeyDown'> & {
  label?: string
  hideLabel?: boolean
  description?: JSX.Element
  error?: JSX.Element
  validationState?: 'valid' | 'invalid'
  variant?: 'normal' | 'ghost'
  multiline?: boolean
  copyable?: boolean
  value?: string
  defaultValue?: string
  onChange?: (value: string) => void
  onKeyDown?: (event: KeyboardEvent) => void
  name?: string
  required?: boolean
  disabled?: boolean
  readOnly?: boolean
  class?: string
}

const COPIED_FOR_MS = 2000

export function TextField(props: TextFieldProps) {
  const [root, local, rest] = splitProps(
    props,
    ['value', 'defaultValue', 'onChange', 'onKeyDown', 'name', 'required', 'disabled', 'readOnly', 'validationState'],
    ['label', 'hideLabel', 'description', 'error', 'variant', 'multiline', 'copyable', 'class'],
  )
  const [copied, setCopied] = createSignal(false)

  async function copy() {
    try {
      await navigator.clipboard.writeText(root.value ?? root.defaultValue ?? '')
    } catch {
      // A refused write leaves the field as it was; nothing claims it was copied.
      return
    }
    setCopied(true)
    // Not restarted by a second copy: the first timer ends the "Copied" state.
    setTimeout(() => setCopied(false), COPIED_FOR_MS)
  }

  const control = () => {
    const shared = { ...rest, class: local.class, 'data-slot': 'input-input' }
    return local.multiline ? (
      <KobalteTextField.TextArea autoResize {...(shared as object)} data-slot="input-input" />
    ) : (
      <KobalteTextField.Input {...(shared as object)} data-slot="input-input" />
    )
  }

  return (
    <KobalteTextField
      data-component="input"
      data-variant={local.variant ?? 'normal'}
      value={root.value}
      defaultValue={root.defaultValue}
      onChange={root.onChange}
      onKeyDown={root.onKeyDown}
      name={root.name}
      required={root.required}
      disabled={root.disabled}
      readOnly={root.readOnly}
      validationState={root.validationState}
      onClick={local.copyable ? () => void copy() : undefined}
    >
      <Show when={local.label}>
        <KobalteTextField.Label data-slot="input-label" classList={{ 'sr-only': !!local.hideLabel }}>
          {local.label}
        </KobalteTextField.Label>
      </Show>
      <div data-slot="input-wrapper">
        {control()}
        <Show when={local.copyable}>
          <Tooltip value={copied() ? 'Copied' : 'Copy to clipboard'} placement="top" gutter={8}>
            <IconButton
              type="button"
              variant="ghost"
              icon={copied() ? 'check' : 'copy'}
              data-slot="input-copy-button"
              aria-label={copied() ? 'Copied' : 'Copy to clipboard'}
              onClick={() => void copy()}
            />
          </Tooltip>
        </Show>
      </div>
      <Show when={local.description}>
        <KobalteTextField.Description data-slot="input-description">{local.description}</KobalteTextField.Description>
      </Show>
      <KobalteTextField.ErrorMessage data-slot="input-error">{local.error}</KobalteTextField.ErrorMessage>
    </KobalteTextField>
  )
}
