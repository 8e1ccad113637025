// A segmented switch over any list of options, keyed by text for the headless control.
import { SegmentedControl } from '@kobalte/core/segmented-control'
import { For, splitProps, type JSX } from 'solid-js'
import { mergeClassList, type ClassProps } from './class_list'

export type RadioGroupProps<T> = ClassProps & {
  options: readonly T[]
  current?: T
  defaultValue?: T
  value?: (option: T) => string
  label?: (option: T) => JSX.Element
  onSelect?: (option: T | undefined) => void
  size?: 'small' | 'medium'
  [other: string]: unknown
}

export function RadioGroup<T>(props: RadioGroupProps<T>): JSX.Element {
  const [local, rest] = splitProps(props, [
    'options',
    'current',
    'defaultValue',
    'value',
    'label',
    'onSelect',
    'size',
    'class',
    'classList',
  ])
  const keyOf = (option: T) => (local.value ? local.value(option) : String(option))
  const labelOf = (option: T) => (local.label ? local.label(option) : String(option))
  // Given but empty means nothing is chosen; "" is no option's key, so the control stays controlled.
  const controlled = () => ('current' in props ? (local.current ? keyOf(local.current) : '') : undefined)
  return (
    <SegmentedControl
      {...rest}
      data-component="radio-group"
      data-size={local.size ?? 'medium'}
      classList={mergeClassList(local)}
      value={controlled()}
      defaultValue={local.defaultValue ? keyOf(local.defaultValue) : undefined}
      onChange={(key: string) => local.onSelect?.(local.options.find((option) => keyOf(option) === key))}
    >
      <div data-slot="radio-group-wrapper" role="presentation">
        <SegmentedControl.Indicator data-slot="radio-group-indicator" />
        <div data-slot="radio-group-items" role="presentation">
          <For each={local.options}>
            {(option) => (
              <SegmentedControl.Item value={keyOf(option)} data-slot="radio-group-item">
                <SegmentedControl.ItemInput data-slot="radio-group-item-input" />
                <SegmentedControl.ItemLabel data-slot="radio-group-item-label">{labelOf(option)}</SegmentedControl.ItemLabel>
              </SegmentedControl.Item>
            )}
          </For>
        </div>
      </div>
    </SegmentedControl>
  )
}
