import { Select as KobalteSelect } from '@kobalte/core/select'
import { createMemo, onCleanup, splitProps, type JSX } from 'solid-js'
import { Button } from './button'
import { mergeClassList, type ClassProps } from './class_list'
import { createHighlightPreview, groupOptions, type Cleanup } from './highlight_preview'
import { Icon } from './icon'
import { selectorSafeKey } from './selector_key'

export type SelectProps<T> = ClassProps & {
  options: T[]
  current?: T
  value?: (option: T) => string
  label?: (option: T) => string
  children?: (option: T) => JSX.Element
  groupBy?: (option: T) => string
  placeholder?: string
  onSelect?: (option: T | undefined) => void
  onHighlight?: (option: T) => Cleanup | void
  onOpenChange?: (open: boolean) => void
  triggerVariant?: 'settings'
  triggerStyle?: JSX.CSSProperties
  variant?: 'primary' | 'secondary' | 'ghost'
  size?: 'small' | 'normal' | 'large'
  disabled?: boolean
  [other: string]: unknown
}

type Group<T> = { name: string; options: T[] }
// Kobalte keys a plain text option by the text itself, whatever `optionValue` says: every option
// goes in boxed, so its key is always the selector-safe one.
type Boxed<T> = { option: T }

export function Select<T>(props: SelectProps<T>) {
  const [local, rest] = splitProps(props, [
    'options',
    'current',
    'value',
    'label',
    'children',
    'groupBy',
    'placeholder',
    'onSelect',
    'onHighlight',
    'onOpenChange',
    'triggerVariant',
    'triggerStyle',
    'variant',
    'size',
    'disabled',
    'class',
    'classList',
  ])
  const keyOf = (option: T) => (local.value ? local.value(option) : (option as unknown as string))
  const labelOf = (option: T) => (local.label ? local.label(option) : String(option))
  const preview = createHighlightPreview<T>(keyOf, (option) => local.onHighlight?.(option))
  onCleanup(() => preview.clear())

  const classList = () => mergeClassList(local)
  const groups = createMemo(() =>
    groupOptions(local.options, local.groupBy).map((group) => ({ name: group.name, options: group.options.map((option) => ({ option })) })),
  )
  const hasCurrent = () => local.current !== undefined && local.current !== null && keyOf(local.current) !== ''

  return (
    <KobalteSelect<Boxed<T>, Group<Boxed<T>>>
      data-component="select"
      options={groups()}
      optionValue={(boxed) => selectorSafeKey(keyOf(boxed.option))}
      optionTextValue={(boxed) => labelOf(boxed.option)}
      optionGroupChildren="options"
      value={local.current === undefined || local.current === null ? null : { option: local.current }}
      disabled={local.disabled}
      placeholder={local.placeholder}
      placement={local.triggerVariant === 'settings' ? 'bottom-end' : 'bottom-start'}
      gutter={4}
      sameWidth
      onChange={(boxed) => {
        local.onSelect?.(boxed ? boxed.option : undefined)
        preview.clear()
      }}
      onOpenChange={(open) => {
        local.onOpenChange?.(open)
        if (!open) preview.clear()
      }}
      sectionComponent={(section) => (
        <KobalteSelect.Section data-slot="select-section">{section.section.rawValue.name}</KobalteSelect.Section>
      )}
      itemComponent={(item) => (
        <KobalteSelect.Item
          item={item.item}
          data-slot="select-select-item"
          classList={classList()}
          onPointerEnter={() => preview.highlight(item.item.rawValue.option)}
          onPointerMove={() => preview.highlight(item.item.rawValue.option)}
          onFocus={() => preview.highlight(item.item.rawValue.option)}
        >
          <KobalteSelect.ItemLabel data-slot="select-select-item-label">
            {local.children ? local.children(item.item.rawValue.option) : labelOf(item.item.rawValue.option)}
          </KobalteSelect.ItemLabel>
          <KobalteSelect.ItemIndicator data-slot="select-select-item-indicator">
            <Icon name="check-small" size="small" />
          </KobalteSelect.ItemIndicator>
        </KobalteSelect.Item>
      )}
      {...(rest as object)}
    >
      <KobalteSelect.Trigger
        as={Button}
        data-slot="select-select-trigger"
        variant={local.variant}
        size={local.size}
        style={local.triggerStyle}
        classList={classList()}
      >
        <span data-slot="select-select-trigger-value">{hasCurrent() ? labelOf(local.current as T) : (local.placeholder ?? '')}</span>
        <KobalteSelect.Icon data-slot="select-select-trigger-icon">
          <Icon name={local.triggerVariant === 'settings' ? 'selector' : 'chevron-down'} size="small" />
        </KobalteSelect.Icon>
      </KobalteSelect.Trigger>
      <KobalteSelect.Portal>
        <KobalteSelect.Content data-component="select-content" classList={classList()}>
          <KobalteSelect.Listbox data-slot="select-select-content-list" />
        </KobalteSelect.Content>
      </KobalteSelect.Portal>
    </KobalteSelect>
  )
}
