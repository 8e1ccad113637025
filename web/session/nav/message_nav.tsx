// The column of user messages beside the timeline: ticks in its compact form, titles with their
// change bars in its full form; choosing one jumps to that turn.
import { Tooltip as Kobalte } from '@kobalte/core/tooltip'
import { createSelector, createSignal, For, onCleanup, onMount, Show, splitProps, type JSX } from 'solid-js'
import type { FileDiff, Message } from '../../client/types'
import { DiffChanges } from '../ui'
import './message_nav.css'

export interface MessageNavProps {
  messages: readonly Message[]
  current?: Message
  size: 'compact' | 'normal'
  onMessageSelect: (message: Message) => void
  class?: string
  [other: string]: unknown
}

const summaryOf = (message: Message) => (message.summary ?? {}) as { title?: string; diffs?: FileDiff[] }

function NavList(props: MessageNavProps): JSX.Element {
  const [local, rest] = splitProps(props, ['messages', 'current', 'size', 'onMessageSelect'])
  // A change of the current message touches its old and its new entry, not every entry of a long list.
  const isCurrent = createSelector(() => local.current?.id)
  const active = (message: Message) => (isCurrent(message.id) ? '' : undefined)
  // One branch for the whole list, so an entry of a long session costs a few nodes and one effect.
  return (
    <ul role="list" data-component="message-nav" data-size={local.size} {...rest}>
      <Show
        when={local.size === 'normal'}
        fallback={
          <For each={local.messages}>
            {(message) => (
              <li data-slot="message-nav-item">
                <div data-slot="message-nav-tick-button" data-active={active(message)}>
                  <div data-slot="message-nav-tick-line" />
                </div>
              </li>
            )}
          </For>
        }
      >
        <For each={local.messages}>
          {(message) => (
            <li data-slot="message-nav-item">
              <button type="button" data-slot="message-nav-message-button" onClick={() => local.onMessageSelect(message)}>
                <DiffChanges variant="bars" changes={summaryOf(message).diffs ?? []} />
                <div data-slot="message-nav-title-preview" data-active={active(message)}>
                  {summaryOf(message).title || 'New message'}
                </div>
              </button>
            </li>
          )}
        </For>
      </Show>
    </ul>
  )
}

export function MessageNav(props: MessageNavProps): JSX.Element {
  return (
    <Show when={props.size === 'compact'} fallback={<NavList {...props} />}>
      {/* Pointing at the ticks opens the title list at once over them; selecting happens there. */}
      <Kobalte openDelay={0} closeDelay={300} placement="right-start" gutter={-40} shift={-10} overlap>
        <Kobalte.Trigger as="div" data-slot="message-nav-tooltip-trigger">
          <NavList {...props} />
        </Kobalte.Trigger>
        <Kobalte.Portal>
          <Kobalte.Content data-slot="message-nav-tooltip">
            <div data-slot="message-nav-tooltip-content">
              <NavList messages={props.messages} current={props.current} onMessageSelect={props.onMessageSelect} size="normal" class="" />
            </div>
          </Kobalte.Content>
        </Kobalte.Portal>
      </Kobalte>
    </Show>
  )
}

export interface SessionMessageRailProps {
  messages: readonly Message[]
  current?: Message
  onMessageSelect: (message: Message) => void
  wide: boolean
  class?: string
  classList?: Record<string, boolean | undefined>
  [other: string]: unknown
}

/**
 * One of the rail's two forms: the style rules show one of them, by the width of the column. The
 * hidden one holds no entries, so a long session builds only the entries on screen; the list is
 * built when its place is laid out with a size (where sizes cannot be observed, at once).
 */
function RailForm(props: { slot: string; children: JSX.Element }): JSX.Element {
  const [shown, setShown] = createSignal(typeof ResizeObserver === 'undefined')
  let place!: HTMLDivElement
  onMount(() => {
    if (typeof ResizeObserver === 'undefined') return
    const observer = new ResizeObserver((entries) => {
      const size = entries[entries.length - 1].contentRect
      setShown(size.width > 0 || size.height > 0)
    })
    observer.observe(place)
    onCleanup(() => observer.disconnect())
  })
  return (
    <div data-slot={props.slot} ref={place}>
      <Show when={shown()}>{props.children}</Show>
    </div>
  )
}

export function SessionMessageRail(props: SessionMessageRailProps): JSX.Element {
  const [local, rest] = splitProps(props, ['messages', 'current', 'onMessageSelect', 'wide'])
  return (
    <Show when={local.messages.length > 1}>
      <div data-component="session-message-rail" data-wide={local.wide ? '' : undefined} {...rest}>
        <RailForm slot="session-message-rail-compact">
          <MessageNav messages={local.messages} current={local.current} onMessageSelect={local.onMessageSelect} size="compact" />
        </RailForm>
        <RailForm slot="session-message-rail-full">
          <MessageNav
            messages={local.messages}
            current={local.current}
            onMessageSelect={local.onMessageSelect}
            size={local.wide ? 'normal' : 'compact'}
          />
        </RailForm>
      </div>
    </Show>
  )
}
