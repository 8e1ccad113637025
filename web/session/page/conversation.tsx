// The conversation column's timeline: one box per visible user message, each holding its turn while
// the turn is near the view (timeline_window.ts), the message rail beside it, and the scroller that
// the page's follower and scroll spy watch.
import { createEffect, createSignal, For, onCleanup, onMount, Show, Suspense, untrack, type JSX } from 'solid-js'
import type { Message } from '../../client/types'
import { SessionMessageRail } from '../nav/message_nav'
import { SessionTurn } from '../turn/session_turn'
import type { TimelineWindow } from './timeline_window'
import type { useAutoScroll } from '../ui/use_auto_scroll'

/** How many turns at the end are drawn before the view is measured: enough to fill it. */
const DRAWN_AT_END = 3

export interface ConversationProps {
  sessionID: string
  messages: readonly Message[]
  current: Message | undefined
  wide: boolean
  sidePanelOpen: boolean
  expanded: Record<string, boolean>
  onToggle: (messageID: string) => void
  onSelect: (message: Message) => void
  autoScroll: ReturnType<typeof useAutoScroll>
  timeline: TimelineWindow
  scrollerRef: (element: HTMLDivElement) => void
  onSpy: () => void
}

export function Conversation(props: ConversationProps): JSX.Element {
  const lastID = () => props.messages[props.messages.length - 1]?.id
  // The newest turn must be able to reach the top of the view, whatever else takes room in the
  // window (the terminal panel): its box is at least as tall as the view less the dock's part. The
  // height is set on that box alone: an inherited property set on the list would restyle every box
  // of a long session each time the view is measured.
  const [viewHeight, setViewHeight] = createSignal<number>()
  let viewObserver: ResizeObserver | undefined
  onCleanup(() => viewObserver?.disconnect())
  const observeView = (element: HTMLElement) => {
    if (typeof ResizeObserver === 'undefined') return
    viewObserver = new ResizeObserver((entries) => setViewHeight(Math.round(entries[entries.length - 1].contentRect.height)))
    viewObserver.observe(element)
  }
  const containerClass = () =>
    [
      'session-page-turn-container',
      props.wide && !props.sidePanelOpen ? 'session-page-turn-centred' : '',
      props.wide && props.sidePanelOpen && props.messages.length > 1 ? 'session-page-turn-railed' : '',
    ]
      .filter(Boolean)
      .join(' ')

  return (
    <div data-slot="session-conversation">
      <div
        data-slot="session-scroller"
        ref={(element) => {
          props.scrollerRef(element)
          props.autoScroll.scrollRef(element)
          props.timeline.scrollerRef(element)
          observeView(element)
        }}
        onClick={() => props.autoScroll.handleInteraction()}
        onScroll={() => {
          props.autoScroll.handleScroll()
          if (props.wide) props.onSpy()
        }}
      >
        <div data-slot="session-turn-list" ref={props.autoScroll.contentRef}>
          <For each={props.messages}>
            {(message, index) => (
              <TurnBox
                id={message.id}
                last={message.id === lastID()}
                nearEnd={props.messages.length - index() <= DRAWN_AT_END}
                viewHeight={viewHeight()}
                timeline={props.timeline}
              >
                <SessionTurn
                  sessionID={props.sessionID}
                  messageID={message.id}
                  stepsExpanded={props.expanded[message.id] ?? false}
                  onStepsExpandedToggle={() => props.onToggle(message.id)}
                  classes={{ content: 'session-page-turn-content', container: containerClass() }}
                />
              </TurnBox>
            )}
          </For>
        </div>
      </div>
      <Show when={props.wide}>
        <div data-slot="session-rail-overlay">
          <SessionMessageRail
            messages={props.messages}
            current={props.current}
            onMessageSelect={props.onSelect}
            wide={!props.sidePanelOpen}
          />
        </div>
      </Show>
    </div>
  )
}

/**
 * One turn's place in the timeline. The newest turn is always drawn (it is the one that works and
 * streams); another is drawn while it is near the view and is otherwise an empty box of its height.
 */
function TurnBox(props: {
  id: string
  last: boolean
  nearEnd: boolean
  viewHeight: number | undefined
  timeline: TimelineWindow
  children: JSX.Element
}): JSX.Element {
  // A session opens at its bottom: its last turns are drawn at once, before the view has been measured.
  const [near, setNear] = createSignal(untrack(() => !props.timeline.windowed || props.nearEnd))
  const drawn = () => near() || props.last
  let box!: HTMLDivElement
  onMount(() => props.timeline.track(props.id, box, setNear))
  createEffect(() => props.timeline.measure(box, drawn()))
  return (
    <div
      id={`message-${props.id}`}
      data-message-id={props.id}
      data-slot="session-turn-wrapper"
      data-last={props.last ? 'true' : undefined}
      data-drawn={drawn() ? 'true' : 'false'}
      ref={box}
      style={{
        height: drawn() ? undefined : `${props.timeline.heightOf(props.id)}px`,
        '--timeline-view-height': props.last && props.viewHeight !== undefined ? `${props.viewHeight}px` : undefined,
      }}
    >
      <Show when={drawn()}>
        {/* Something of the turn that loads later waits here, never in place of the page. */}
        <Suspense>{props.children}</Suspense>
      </Show>
    </div>
  )
}
