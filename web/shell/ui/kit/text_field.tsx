import { TextField as KobalteTextField } from '@kobalte/core/text-field'
import { createEffect, createSignal, Show, splitProps, type ComponentProps, type JSX } from 'solid-js'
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

/**
 * Fits a growing text area to its text. Measuring it at height auto changes its size twice, which
 * repaints it with its ring on every key (30 ms a frame in a dialog in this engine, and the engine
 * holds the next key until the frame is done), so longer text only grows it, and only when it
 * overflows; text that got no longer is measured at height auto. Measured without a scroll bar,
 * which would narrow the text.
 */
function fitHeight(area: HTMLTextAreaElement, lengthBefore: number | undefined) {
  const longer = lengthBefore !== undefined && area.value.length > lengthBefore
  if (longer && area.scrollHeight <= area.clientHeight) return
  const { overflow, alignSelf } = area.style
  area.style.overflow = 'hidden'
  area.style.alignSelf = 'start'
  if (!longer) area.style.height = 'auto'
  area.style.height = `${area.scrollHeight + area.offsetHeight - area.clientHeight}px`
  area.style.overflow = overflow
  area.style.alignSelf = alignSelf
}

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

  let area: HTMLTextAreaElement | undefined
  let length: number | undefined
  const fit = () => {
    if (!area) return
    fitHeight(area, length)
    length = area.value.length
  }
  // A held value changes with every key; a free one is followed through the area's input events.
  createEffect(() => {
    void root.value
    fit()
  })

  const control = () => {
    const shared = { ...rest, class: local.class, 'data-slot': 'input-input' }
    return local.multiline ? (
      <KobalteTextField.TextArea
        {...(shared as object)}
        ref={area}
        data-slot="input-input"
        onInput={() => root.value === undefined && fit()}
      />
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
