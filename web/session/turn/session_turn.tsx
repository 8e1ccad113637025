// One turn of the conversation: the user's message with the replies that answer it, a status row
// that tells what the agent does while it works, the steps, the final response with the changed
// files, and the error of a failed reply. Everything comes from the synchronized store.
import { createEffect, createMemo, createSignal, For, on, onCleanup, Show, type JSX } from 'solid-js'
import { Dynamic } from 'solid-js/web'
import { lastPathSegment, parentPath } from '../../client/paths'
import { SortedArray } from '../../client/sorted_array'
import type { FileDiff, Message, Part } from '../../client/types'
import { Accordion, Button, Card, Icon, Spinner, StickyAccordionHeader } from '../../shell/ui'
import { useData } from '../data'
import { Markdown } from '../markdown'
import { useAutoScroll } from '../ui/use_auto_scroll'
import { createRemembered, RememberedScope } from '../ui/view_memory'
import { MessageView, PartView, sameItems } from '../parts/message_view'
import { useDiffComponent } from '../renderers'
import { DiffChanges, FileIcon, TypingText } from '../ui'
import { turnCandidateStatus } from './part_status_text'
import { createStatusThrottle } from './status_throttle'
import { formatTurnDuration } from './turn_duration'
import './session_turn.css'

export interface SessionTurnProps {
  sessionID: string
  messageID: string
  lastUserMessageID?: string
  stepsExpanded: boolean
  onStepsExpandedToggle?: () => void
  onUserInteracted?: () => void
  classes?: { root?: string; content?: string; container?: string }
  children?: JSX.Element
}

const TICK_MS = 1000
const RETRY_MESSAGE_LIMIT = 60
const noParts: readonly Part[] = []

interface RetryStatus {
  type: 'retry'
  attempt?: number
  message?: string
  next?: number
}

export function SessionTurn(props: SessionTurnProps): JSX.Element {
  // What the reader opens inside the turn is remembered under its user message's id: the page forgets
  // a turn's views together with the turn.
  return (
    <RememberedScope name={props.messageID}>
      <TurnView {...props} />
    </RememberedScope>
  )
}

function TurnView(props: SessionTurnProps): JSX.Element {
  const data = useData()
  const store = data.store
  const messages = () => store.message[props.sessionID] ?? []
  const partsOf = (messageID: string) => store.part[messageID] ?? noParts

  const userIndex = createMemo(() => {
    const list = messages()
    const { found, index } = SortedArray.search(list, props.messageID, (message) => message.id)
    return found && list[index].role === 'user' ? index : -1
  })
  const userMessage = () => (userIndex() >= 0 ? messages()[userIndex()] : undefined)
  const userParts = () => partsOf(props.messageID)

  const replies = createMemo(
    () => {
      const list = messages()
      const start = userIndex()
      if (start < 0) return []
      const found: Message[] = []
      for (let i = start + 1; i < list.length; i++) {
        const message = list[i]
        if (message.role === 'user') break
        if (message.role === 'assistant' && message.parentID === props.messageID) found.push(message)
      }
      return found
    },
    [],
    { equals: sameItems },
  )
  const lastReply = () => replies()[replies().length - 1]
  const turnError = () => {
    for (const reply of replies()) {
      const error = reply.error as { data?: { message?: unknown } } | undefined
      if (error) return typeof error.data?.message === 'string' ? error.data.message : ''
    }
    return undefined
  }
  const responsePart = createMemo(() => {
    const list = replies()
    for (let r = list.length - 1; r >= 0; r--) {
      const parts = partsOf(list[r].id)
      for (let p = parts.length - 1; p >= 0; p--) if (parts[p].type === 'text') return parts[p]
    }
    return undefined
  })
  const hasToolParts = () => replies().some((reply) => partsOf(reply.id).some((part) => part.type === 'tool'))
  const lastUserTurn = () => {
    if (props.lastUserMessageID !== undefined) return props.messageID === props.lastUserMessageID
    const list = messages()
    for (let i = list.length - 1; i >= 0; i--) if (list[i].role === 'user') return list[i].id === props.messageID
    return false
  }
  const status = () => store.session_status[props.sessionID] ?? { type: 'idle' }
  const working = createMemo(() => status().type !== 'idle' && lastUserTurn())
  // A copy, so that a new attempt arriving in the same store record counts as a change.
  const retryStatus = createMemo(
    (): RetryStatus | undefined => {
      const current = status() as unknown as RetryStatus
      return current.type === 'retry'
        ? { type: 'retry', attempt: current.attempt, message: current.message, next: current.next }
        : undefined
    },
    undefined,
    { equals: (a, b) => a === b || (!!a && !!b && a.attempt === b.attempt && a.message === b.message && a.next === b.next) },
  )
  const diffs = (): FileDiff[] => {
    const summary = userMessage()?.summary as { diffs?: FileDiff[] } | undefined
    return Array.isArray(summary?.diffs) ? summary.diffs : []
  }
  const title = () => {
    const summary = userMessage()?.summary as { title?: unknown } | undefined
    return typeof summary?.title === 'string' ? summary.title : ''
  }
  const hideResponsePart = () => !working() && responsePart() !== undefined

  const permissionPart = createMemo(() => {
    if (props.stepsExpanded) return undefined
    const tool = store.permission[props.sessionID]?.[0]?.tool as { messageID?: string; callID?: string } | undefined
    if (!tool) return undefined
    const list = replies()
    for (let r = list.length - 1; r >= 0; r--) {
      if (list[r].id !== tool.messageID) continue
      const part = partsOf(list[r].id).find((entry) => entry.type === 'tool' && entry.callID === tool.callID)
      return part ? { part, message: list[r] } : undefined
    }
    return undefined
  })

  // A shell command the user ran: only the command's card is shown.
  const shellPart = createMemo(() => {
    if (!userParts().every((part) => part.type === 'text' && part.synthetic)) return undefined
    if (replies().length !== 1) return undefined
    const parts = partsOf(replies()[0].id)
    return parts.length === 1 && parts[0].type === 'tool' && parts[0].tool === 'bash' ? parts[0] : undefined
  })

  const statusText = createStatusThrottle(() => turnCandidateStatus(replies(), partsOf, (sessionID) => store.message[sessionID]))

  const durationNow = () => {
    const user = userMessage()
    if (!user) return ''
    return formatTurnDuration(user.time.created, lastReply()?.time.completed ?? Date.now())
  }
  // Only a working turn's duration grows with the clock; a finished one changes with the store alone,
  // so a still window with finished turns runs no timer.
  const [clock, setClock] = createSignal(0)
  createEffect(() => {
    if (!working()) return
    const timer = setInterval(() => setClock((tick) => tick + 1), TICK_MS)
    onCleanup(() => clearInterval(timer))
  })
  const duration = createMemo(() => {
    clock()
    working()
    return durationNow()
  })

  const [retrySeconds, setRetrySeconds] = createSignal(0)
  createEffect(
    on(retryStatus, (retry) => {
      if (!retry) return setRetrySeconds(0)
      const update = () => {
        if (typeof retry.next === 'number') setRetrySeconds(Math.max(0, Math.round((retry.next - Date.now()) / 1000)))
      }
      update()
      const timer = setInterval(update, TICK_MS)
      onCleanup(() => clearInterval(timer))
    }),
  )

  const follower = useAutoScroll({ working, onUserInteracted: () => props.onUserInteracted?.() })
  // A new permission request is brought into view even when the user had scrolled away.
  let permissionCount: number | undefined
  createEffect(() => {
    const count = store.permission[props.sessionID]?.length ?? 0
    const previous = permissionCount
    permissionCount = count
    if (count > 0 && (previous === undefined || count > previous)) follower.forceScrollToBottom()
  })

  // The two sticky rows are measured from what the observer reports, never by reading layout: a read
  // here would lay out the whole timeline again for every turn after the previous turn's write.
  const [stickyTitle, setStickyTitle] = createSignal<HTMLElement>()
  const [stickyTrigger, setStickyTrigger] = createSignal<HTMLElement>()
  const [stickyHeaderHeight, setStickyHeaderHeight] = createSignal(0)
  createEffect(() => {
    const title = stickyTitle()
    const trigger = stickyTrigger()
    if (typeof ResizeObserver === 'undefined') return
    // The title counts with its content box, the toggle row with its border box (its offset height);
    // a row that is not shown reports no size.
    let titleHeight = 0
    let triggerHeight = 0
    const observer = new ResizeObserver((entries) => {
      for (const entry of entries) {
        if (entry.target === title) titleHeight = entry.contentRect.height
        else triggerHeight = entry.borderBoxSize?.[0]?.blockSize ?? entry.contentRect.height
      }
      setStickyHeaderHeight(titleHeight + triggerHeight + 8)
    })
    if (title) observer.observe(title)
    if (trigger) observer.observe(trigger)
    onCleanup(() => observer.disconnect())
  })

  const Diff = useDiffComponent()
  const [openFiles, setOpenFiles] = createRemembered<string[]>('changed-files', [])

  return (
    <div data-component="session-turn" class={props.classes?.root}>
      <div data-slot="session-turn-content" class={props.classes?.content} ref={follower.scrollRef} onScroll={follower.handleScroll}>
        <div ref={(element) => element.addEventListener('click', follower.handleInteraction, true)}>
          <Show when={userMessage()}>
            {(user) => (
              <div
                data-slot="session-turn-message-container"
                data-message={user().id}
                class={props.classes?.container}
                style={{ '--sticky-header-height': `${stickyHeaderHeight()}px` }}
                ref={follower.contentRef}
              >
                <Show
                  when={shellPart()}
                  fallback={
                    <>
                      <div data-slot="session-turn-sticky-title" ref={setStickyTitle}>
                        <div data-slot="session-turn-message-header">
                          <div data-slot="session-turn-message-title">
                            <Show when={working()} fallback={<h1>{title()}</h1>}>
                              <TypingText as="h1" text={title()} data-slot="session-turn-typewriter" />
                            </Show>
                          </div>
                        </div>
                      </div>
                      <div data-slot="session-turn-message-content">
                        <MessageView message={user()} parts={userParts()} />
                      </div>
                      <Show when={working() || hasToolParts()}>
                        <div data-slot="session-turn-response-trigger" ref={setStickyTrigger}>
                          <Button
                            variant="ghost"
                            size="small"
                            data-slot="session-turn-collapsible-trigger-content"
                            onClick={() => props.onStepsExpandedToggle?.()}
                          >
                            <Show when={working()}>
                              <Spinner />
                            </Show>
                            <Show
                              when={retryStatus()}
                              fallback={
                                <span>
                                  {working()
                                    ? (statusText() ?? 'Considering next steps')
                                    : props.stepsExpanded
                                      ? 'Hide steps'
                                      : 'Show steps'}
                                </span>
                              }
                            >
                              {(retry) => <RetryLine retry={retry()} seconds={retrySeconds()} />}
                            </Show>
                            <span>·</span>
                            <span>{duration()}</span>
                            <Show when={replies().length > 0}>
                              <Icon name="chevron-grabber-vertical" size="small" />
                            </Show>
                          </Button>
                        </div>
                      </Show>
                      <Show when={props.stepsExpanded && replies().length > 0}>
                        <div data-slot="session-turn-collapsible-content-inner">
                          <For each={replies()}>
                            {(reply) => (
                              <TurnStepMessage
                                message={reply}
                                parts={partsOf(reply.id)}
                                responsePartId={responsePart()?.id}
                                hideResponsePart={hideResponsePart()}
                                hideReasoning={!working()}
                              />
                            )}
                          </For>
                          <Show when={turnError() !== undefined}>
                            <TurnErrorCard message={turnError()!} />
                          </Show>
                        </div>
                      </Show>
                      <Show when={permissionPart()}>
                        {(found) => (
                          <div data-slot="session-turn-permission-parts">
                            <PartView part={found().part} message={found().message} />
                          </div>
                        )}
                      </Show>
                      <Show
                        when={!working() && ((typeof responsePart()?.text === 'string' && responsePart()!.text) || diffs().length >= 1)}
                      >
                        <div data-slot="session-turn-summary-section">
                          <div data-slot="session-turn-summary-header">
                            <h2 data-slot="session-turn-summary-title">Response</h2>
                            <Markdown
                              data-slot="session-turn-markdown"
                              data-diffs={diffs().length >= 1 ? 'true' : 'false'}
                              text={typeof responsePart()?.text === 'string' ? (responsePart()!.text as string) : ''}
                            />
                          </div>
                          <Accordion data-slot="session-turn-accordion" multiple value={openFiles()} onChange={setOpenFiles}>
                            <For each={diffs()}>
                              {(diff) => (
                                <Accordion.Item value={diff.file}>
                                  <StickyAccordionHeader>
                                    <Accordion.Trigger>
                                      <ChangedFileRow diff={diff} />
                                    </Accordion.Trigger>
                                  </StickyAccordionHeader>
                                  <Accordion.Content>
                                    <Dynamic
                                      component={Diff}
                                      before={{ name: diff.file, contents: diff.before }}
                                      after={{ name: diff.file, contents: diff.after }}
                                    />
                                  </Accordion.Content>
                                </Accordion.Item>
                              )}
                            </For>
                          </Accordion>
                        </div>
                      </Show>
                      <Show when={turnError() !== undefined && !props.stepsExpanded}>
                        <TurnErrorCard message={turnError()!} />
                      </Show>
                    </>
                  }
                >
                  {(part) => <PartView part={part()} message={user()} defaultOpen />}
                </Show>
              </div>
            )}
          </Show>
          {props.children}
        </div>
      </div>
    </div>
  )
}

function RetryLine(props: { retry: RetryStatus; seconds: number }): JSX.Element {
  const message = () => {
    const text = props.retry.message ?? ''
    return text.length > RETRY_MESSAGE_LIMIT ? `${text.slice(0, RETRY_MESSAGE_LIMIT)}...` : text
  }
  return (
    <>
      <span data-slot="session-turn-retry-message">{message()}</span>
      <span data-slot="session-turn-retry-seconds">· retrying {props.seconds > 0 ? `in ${props.seconds}s ` : ''}</span>
      <span data-slot="session-turn-retry-attempt">(#{props.retry.attempt})</span>
    </>
  )
}

function TurnErrorCard(props: { message: string }): JSX.Element {
  return (
    <Card variant="error" class="error-card">
      {props.message}
    </Card>
  )
}

function ChangedFileRow(props: { diff: FileDiff }): JSX.Element {
  return (
    <div data-slot="session-turn-accordion-trigger-content">
      <div data-slot="session-turn-file-info">
        <FileIcon node={{ path: props.diff.file, type: 'file' }} data-slot="session-turn-file-icon" />
        <div data-slot="session-turn-file-path">
          <Show when={props.diff.file.includes('/')}>
            <span data-slot="session-turn-directory">{`${parentPath(props.diff.file)}\u200e`}</span>
          </Show>
          <span data-slot="session-turn-filename">{lastPathSegment(props.diff.file)}</span>
        </div>
      </div>
      <div data-slot="session-turn-accordion-actions">
        <DiffChanges changes={props.diff} />
        <Icon name="chevron-grabber-vertical" size="small" />
      </div>
    </div>
  )
}

export function TurnStepMessage(props: {
  message: Message
  parts: readonly Part[]
  responsePartId?: string
  hideResponsePart: boolean
  hideReasoning: boolean
}): JSX.Element {
  const shown = createMemo(
    () => {
      let parts = props.parts
      if (props.hideReasoning) parts = parts.filter((part) => part.type !== 'reasoning')
      if (props.hideResponsePart) {
        let lastText: Part | undefined
        for (let i = props.parts.length - 1; i >= 0; i--) {
          if (props.parts[i].type === 'text') {
            lastText = props.parts[i]
            break
          }
        }
        if (lastText && lastText.id === props.responsePartId) parts = parts.filter((part) => part !== lastText)
      }
      return parts
    },
    undefined,
    { equals: sameItems },
  )
  return <MessageView message={props.message} parts={shown()} />
}
