import { Tabs as KobalteTabs } from '@kobalte/core/tabs'
import { createEffect, on, onCleanup, onMount, Show, splitProps, type JSX } from 'solid-js'
import { mergeClassList, type ClassProps } from './class_list'
import { keyFromSelectorSafe, selectorSafeKey } from './selector_key'

export type TabsProps = ClassProps & {
  variant?: 'normal' | 'alt' | 'settings'
  orientation?: 'horizontal' | 'vertical'
  value?: string
  defaultValue?: string
  onChange?: (value: string) => void
  children?: JSX.Element
  [other: string]: unknown
}

const safe = (value: string | undefined) => (value === undefined ? undefined : selectorSafeKey(value))

function TabsRoot(props: TabsProps) {
  const [local, rest] = splitProps(props, ['variant', 'orientation', 'class', 'classList', 'value', 'defaultValue', 'onChange'])
  const orientation = () => local.orientation ?? 'horizontal'
  let root: HTMLDivElement | undefined
  // A tab chosen from elsewhere (a file opened from a dialog) may lie past the end of a list that
  // scrolls sideways: the chosen one is brought into view once the list has drawn it as selected.
  // Focus moving into the list does it again: the tab list then puts back a scroll position of
  // its own, which can hide the tab just clicked.
  let frame = 0
  const revealSelected = () => {
    cancelAnimationFrame(frame)
    frame = requestAnimationFrame(() => {
      const list = root?.querySelector('[data-slot="tabs-list"]')
      const selected = [...(list?.querySelectorAll('[data-slot="tabs-trigger-wrapper"]') ?? [])].find((tab) =>
        tab.querySelector('[data-slot="tabs-trigger"][data-selected]'),
      )
      // The whole tab, its close button included.
      selected?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' })
    })
  }
  createEffect(on(() => local.value, revealSelected))
  // A list drawn before it had its width (a panel that has just opened) is revealed again once it has it.
  onMount(() => {
    const list = root?.querySelector('[data-slot="tabs-list"]')
    if (!list || typeof ResizeObserver === 'undefined') return
    const observer = new ResizeObserver(revealSelected)
    observer.observe(list)
    onCleanup(() => observer.disconnect())
  })
  onCleanup(() => cancelAnimationFrame(frame))
  return (
    <KobalteTabs
      ref={root}
      onFocusIn={revealSelected}
      data-component="tabs"
      data-variant={local.variant ?? 'normal'}
      data-orientation={orientation()}
      orientation={orientation()}
      classList={mergeClassList(local)}
      value={safe(local.value)}
      defaultValue={safe(local.defaultValue)}
      onChange={(key: string) => local.onChange?.(keyFromSelectorSafe(key))}
      {...(rest as object)}
    />
  )
}

function TabsList(props: ClassProps & { children?: JSX.Element }) {
  const [local, rest] = splitProps(props, ['class', 'classList'])
  return <KobalteTabs.List data-slot="tabs-list" classList={mergeClassList(local)} {...rest} />
}

export type TabsTriggerProps = ClassProps & {
  value: string
  disabled?: boolean
  onClick?: (event: MouseEvent) => void
  children?: JSX.Element
  classes?: { button?: string }
  closeButton?: JSX.Element
  hideCloseButton?: boolean
  onMiddleClick?: () => void
}

function TabsTrigger(props: TabsTriggerProps) {
  const [local, rest] = splitProps(props, ['class', 'classList', 'classes', 'closeButton', 'hideCloseButton', 'onMiddleClick', 'children'])
  return (
    <div
      data-slot="tabs-trigger-wrapper"
      classList={mergeClassList(local)}
      onAuxClick={(event) => {
        if (event.button !== 1 || !local.onMiddleClick) return
        event.preventDefault()
        local.onMiddleClick()
      }}
    >
      <KobalteTabs.Trigger data-slot="tabs-trigger" class={local.classes?.button} {...rest} value={selectorSafeKey(props.value)}>
        {local.children}
      </KobalteTabs.Trigger>
      <Show when={local.closeButton}>
        <div data-slot="tabs-trigger-close-button" data-hidden={local.hideCloseButton ? '' : undefined}>
          {local.closeButton}
        </div>
      </Show>
    </div>
  )
}

function TabsContent(props: ClassProps & { value: string; children?: JSX.Element }) {
  const [local, rest] = splitProps(props, ['class', 'classList'])
  return <KobalteTabs.Content data-slot="tabs-content" classList={mergeClassList(local)} {...rest} value={selectorSafeKey(props.value)} />
}

function TabsSectionTitle(props: { children?: JSX.Element }) {
  return <div data-slot="tabs-section-title">{props.children}</div>
}

/** The trigger of the tab with this value among the tabs inside `within`, once it is drawn. */
export function tabTrigger(within: ParentNode | undefined, value: string): HTMLElement | undefined {
  const key = selectorSafeKey(value)
  // Compared, not put in a selector: a value is a file name as often as not.
  return [...(within?.querySelectorAll<HTMLElement>('[data-slot="tabs-trigger"]') ?? [])].find((trigger) => trigger.dataset.key === key)
}

export const Tabs = Object.assign(TabsRoot, {
  List: TabsList,
  Trigger: TabsTrigger,
  Content: TabsContent,
  SectionTitle: TabsSectionTitle,
})
