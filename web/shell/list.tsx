// `List`: the picker every chooser of the interface shares, drawn over `useFilteredItems`.
import { createEffect, createSignal, For, on, onCleanup, onMount, Show, type JSX } from 'solid-js'
import { Icon, IconButton, TextField, useKitLanguage, type IconName } from './ui'
import { emptyListText } from './filter_items'
import { failureMessage } from './format_error'
import { useFilteredItems, type FilteredItemsOptions } from './use_filtered_items'

export interface ListProps<T> extends FilteredItemsOptions<T> {
  children: (item: T) => JSX.Element
  search?: true | { placeholder?: string; autofocus?: boolean }
  emptyMessage?: string
  activeIcon?: IconName
  class?: string
  ref?: (handle: { onKeyDown: (event: KeyboardEvent) => void; setScrollRef: (el: HTMLElement | undefined) => void }) => void
}

function StickyHeader(props: { name: string; scroller: () => HTMLElement | undefined }): JSX.Element {
  let header!: HTMLDivElement
  const [stuck, setStuck] = createSignal(false)
  onMount(() => {
    const container = props.scroller()
    if (!container) return
    const measure = () =>
      setStuck(container.scrollTop > 0 && header.getBoundingClientRect().top - container.getBoundingClientRect().top <= 1)
    measure()
    container.addEventListener('scroll', measure, { passive: true })
    onCleanup(() => container.removeEventListener('scroll', measure))
  })
  return (
    <div ref={header} data-slot="list-header" data-stuck={stuck() ? 'true' : 'false'}>
      {props.name}
    </div>
  )
}

function rowOf(container: HTMLElement, key: string | undefined): HTMLElement | undefined {
  if (!key) return undefined
  return [...container.querySelectorAll<HTMLElement>('[data-slot="list-item"]')].find((row) => row.dataset.key === key)
}

export function List<T>(props: ListProps<T>): JSX.Element {
  const list = useFilteredItems<T>(props)
  const kit = useKitLanguage()
  const [scroller, setScroller] = createSignal<HTMLElement>()
  const [mouseInControl, setMouseInControl] = createSignal(false)
  const searchOptions = () => (props.search === true ? {} : props.search)
  const isCurrent = (item: T) => props.current !== undefined && props.key(props.current) === props.key(item)

  function onKeyDown(event: KeyboardEvent) {
    setMouseInControl(false)
    if (event.key === 'Escape') return // the surrounding dialog closes
    list.onKeyDown(event)
  }
  props.ref?.({ onKeyDown, setScrollRef: (el) => setScroller(el) })

  // After every change of the filter (not at first display) the list starts at its top.
  createEffect(on(list.filter, () => scroller()?.scrollTo?.({ top: 0 }), { defer: true }))

  createEffect(
    on([list.flat, list.active], ([items, active]) => {
      const container = scroller()
      if (!container || mouseInControl() || items.length === 0) return
      if (active && props.key(items[0]) === active) return void container.scrollTo?.({ top: 0 })
      rowOf(container, active)?.scrollIntoView?.({ block: 'center', behavior: 'smooth' })
    }),
  )

  createEffect(
    on(
      () => props.current,
      (current) => {
        const container = scroller()
        if (!container || current === undefined) return
        requestAnimationFrame(() => {
          rowOf(container, props.key(current))?.scrollIntoView?.({ block: 'center' })
        })
      },
    ),
  )

  return (
    <div data-component="list" class={props.class}>
      <Show when={props.search}>
        <div data-slot="list-search">
          <div data-slot="list-search-container">
            <Icon name="magnifying-glass" size="small" />
            <TextField
              variant="ghost"
              type="text"
              value={list.filter()}
              onChange={list.onInput}
              onKeyDown={onKeyDown}
              placeholder={searchOptions()?.placeholder}
              autofocus={searchOptions()?.autofocus}
              spellcheck={false}
              autocorrect="off"
              autocomplete="off"
              autocapitalize="off"
            />
            <Show when={list.filter() !== ''}>
              <IconButton icon="circle-x" variant="ghost" onClick={list.clear} aria-label="Clear" />
            </Show>
          </div>
        </div>
      </Show>
      <div ref={(el) => setScroller(el)} data-slot="list-scroll">
        <Show
          when={list.flat().length > 0}
          fallback={
            <Show
              when={list.failure() === undefined}
              fallback={
                <div data-slot="list-empty-state" data-failed="">
                  <span data-slot="list-message">{kit.t('ui.list.loadFailed', { error: failureMessage(list.failure()) })}</span>
                </div>
              }
            >
              <div data-slot="list-empty-state">
                <span data-slot="list-message">{emptyListText(list.filter(), list.grouped.loading, props.emptyMessage).message}</span>
                {' for '}
                <span data-slot="list-filter">{emptyListText(list.filter(), false).filter}</span>
              </div>
            </Show>
          }
        >
          <For each={list.grouped.latest ?? []}>
            {(group) => (
              <div data-slot="list-group">
                <Show when={group.category !== ''}>
                  <StickyHeader name={group.category} scroller={scroller} />
                </Show>
                <div data-slot="list-items">
                  <For each={group.items}>
                    {(item) => (
                      <button
                        type="button"
                        data-slot="list-item"
                        data-key={props.key(item)}
                        data-active={list.active() === props.key(item) ? 'true' : 'false'}
                        data-selected={isCurrent(item) ? 'true' : 'false'}
                        onMouseMove={() => {
                          setMouseInControl(true)
                          list.setActive(props.key(item))
                        }}
                        onMouseLeave={() => list.setActive(null)}
                        onClick={() => {
                          const index = list.flat().indexOf(item)
                          if (index >= 0) props.onSelect?.(item, index)
                        }}
                      >
                        {props.children(item)}
                        <Show when={isCurrent(item)}>
                          <span data-slot="list-item-selected-icon">
                            <Icon name="check-small" size="small" />
                          </span>
                        </Show>
                        <Show when={props.activeIcon}>
                          {(icon) => (
                            <span data-slot="list-item-active-icon">
                              <Icon name={icon()} size="small" />
                            </span>
                          )}
                        </Show>
                      </button>
                    )}
                  </For>
                </div>
              </div>
            )}
          </For>
        </Show>
      </div>
    </div>
  )
}
