// The session route's page: the header, the conversation column with the composer docked at its
// bottom, the side panel and the terminal panel. It loads the session when the route id changes,
// keeps track of the current turn (scroll spy, stepping, URL hash), opens the newest turn's steps
// while the agent works, and sends stray typing to the composer.
import { useParams } from '@solidjs/router'
import { batch, createEffect, createMemo, createSignal, For, on, onCleanup, onMount, Show, type JSX } from 'solid-js'
import { createStore, produce } from 'solid-js/store'
import { useSDK, useSync } from '../../client/contexts'
import type { FileDiff, Message } from '../../client/types'
import { useDialog } from '../../shell/dialog'
import { useLayout } from '../../shell/layout'
import { usePlatform } from '../../shell/platform'
import { ResizeHandle, Tabs } from '../../shell/ui'
import { useRestoreAgentAndModel } from '../composer/restore_agent_model'
import { createMediaQuery } from '../diff/media_query'
import { useFile } from '../file'
import { SessionMessageRail } from '../nav/message_nav'
import { sameItems } from '../parts/message_view'
import { usePrompt } from '../prompt'
import { SessionReview } from '../review/session_review'
import { useTerminal } from '../terminal'
import '../tools/builtin_cards'
import { SessionTurn } from '../turn/session_turn'
import { spyCurrent, stepTarget } from './scroll_spy'
import {
  ComposerSlot,
  NewSessionSlot,
  SessionHeaderSlot,
  SidePanelSlot,
  useSessionCommands,
  useSidePanelDefaults,
  useSidePanelTabUpkeep,
} from './slots'
import { keepsKeystrokes, typesCharacter } from './stray_typing'
import { TerminalPanel } from './terminal_panel'
import { useAutoScroll } from './use_auto_scroll'
import './session_page.css'

const WIDE_QUERY = '(min-width: 768px)'
const SPY_OFFSET = 100
const AT_BOTTOM = 10
const COLUMN_MIN_WIDTH = 450

export default function SessionPage(): JSX.Element {
  const params = useParams<{ id?: string }>()
  const layout = useLayout()
  const sdk = useSDK()
  const sync = useSync()
  const dialog = useDialog()
  const platform = usePlatform()
  const terminal = useTerminal()
  const prompt = usePrompt()
  const file = useFile()
  const wide = createMediaQuery(WIDE_QUERY)

  // The Layout keys this view by directory and session; the key follows the route id at once.
  const owner = () => ({ directory: sdk.directory, session: params.id })
  const sessionKey = () => (params.id ? `${sdk.directory}/${params.id}` : sdk.directory)
  const tabs = createMemo(() => layout.tabs(owner()))
  const view = createMemo(() => layout.view(owner()))

  const [expanded, setExpanded] = createStore<Record<string, boolean>>({})
  const [messageId, setMessageId] = createSignal<string>()
  const [mobileTab, setMobileTab] = createSignal<'session' | 'review'>('session')
  const [newSessionWorktree, setNewSessionWorktree] = createSignal<'main' | 'create'>('main')
  const [promptHeight, setPromptHeight] = createSignal(0)
  let editor: HTMLElement | undefined
  let scroller: HTMLDivElement | undefined

  const session = () => (params.id ? sync.session.get(params.id) : undefined)
  const revertPoint = () => (session()?.revert as { messageID?: string } | undefined)?.messageID
  const messages = (): readonly Message[] => (params.id ? (sync.data.message[params.id] ?? []) : [])
  const messagesLoaded = createMemo(() => !params.id || sync.data.message[params.id] !== undefined)
  // Streaming changes message contents, not the list: the turns are not rebuilt for it.
  const userMessages = createMemo(() => messages().filter((message) => message.role === 'user'), [], { equals: sameItems })
  const visibleUserMessages = createMemo(
    () => {
      const revert = revertPoint()
      return revert ? userMessages().filter((message) => message.id < revert) : userMessages()
    },
    [],
    { equals: sameItems },
  )
  const lastVisible = () => visibleUserMessages()[visibleUserMessages().length - 1]
  const currentMessage = () => visibleUserMessages().find((message) => message.id === messageId()) ?? lastVisible()
  const diffs = (): readonly FileDiff[] => (params.id ? (sync.data.session_diff[params.id] ?? []) : [])
  const status = () => (params.id ? sync.data.session_status[params.id] : undefined) ?? { type: 'idle' }
  const working = () => status().type !== 'idle'
  const sidePanelOpen = () => layout.review.opened()
  const narrowReview = () => !wide() && diffs().length > 0 && mobileTab() === 'review'

  const autoScroll = useAutoScroll({ working })

  function scrollToMessage(message: Message, behavior: ScrollBehavior = 'smooth') {
    setMessageId(message.id)
    document.getElementById(`message-${message.id}`)?.scrollIntoView({ block: 'start', behavior })
    // In place: no history entry and no route change.
    history.replaceState(history.state, '', `${location.pathname}${location.search}#message-${message.id}`)
  }

  function step(delta: number) {
    const target = stepTarget(visibleUserMessages(), currentMessage()?.id, delta)
    if (target) scrollToMessage(target, 'instant')
  }

  // The scroll spy runs at most once per animation frame and reads only offsets.
  let spyFrame: number | undefined
  function spy() {
    if (spyFrame !== undefined || !scroller) return
    spyFrame = requestAnimationFrame(() => {
      spyFrame = undefined
      if (!scroller) return
      const elements = Array.from(scroller.querySelectorAll<HTMLElement>('[data-message-id]'), (element) => ({
        offsetTop: element.offsetTop,
        id: element.dataset.messageId!,
      }))
      const current = spyCurrent(elements, scroller.scrollTop + SPY_OFFSET)
      if (current && current !== messageId()) setMessageId(current)
    })
  }
  onCleanup(() => spyFrame !== undefined && cancelAnimationFrame(spyFrame))

  // 1. The side panel's tab upkeep.
  useSidePanelTabUpkeep(sessionKey)

  // 2. The last turn's agent and model come back into the composer's selection.
  useRestoreAgentAndModel(lastVisible)

  // 3. Sync the session the route names.
  createEffect(
    on(
      () => params.id,
      (id) => {
        if (!id) return
        sync.session.sync(id).catch((error: unknown) => console.error('[Session] sync failed:', error))
      },
    ),
  )

  // 4. An opened terminal panel always has a terminal. The tabs must have loaded first, or a new one
  // would take the place of the stored ones.
  let creatingTerminal = false
  createEffect(() => {
    if (!layout.terminal.opened() || !terminal.ready() || terminal.all().length > 0 || creatingTerminal) return
    creatingTerminal = true
    terminal.new().finally(() => (creatingTerminal = false))
  })

  // 5. A new prompt makes the newest turn current again.
  createEffect(
    on(
      () => lastVisible()?.id,
      (id, previous) => {
        if (id !== undefined && previous !== undefined && id > previous) setMessageId(undefined)
      },
      { defer: true },
    ),
  )

  // 6. Another session: nothing of the previous one's position carries over.
  createEffect(
    on(
      () => params.id,
      () =>
        batch(() => {
          setMessageId(undefined)
          setExpanded(produce((all) => Object.keys(all).forEach((key) => delete all[key])))
        }),
      { defer: true },
    ),
  )

  // 7. The newest turn shows its steps while the session works and hides them when it is idle.
  createEffect(
    on([() => lastVisible()?.id, working], ([id, busy]) => {
      if (id !== undefined) setExpanded(id, busy)
    }),
  )

  // 8. The session's commands.
  useSessionCommands({
    step,
    toggleSteps: () => {
      const id = currentMessage()?.id
      if (id) setExpanded(id, !expanded[id])
    },
    editor: () => editor,
    setCurrentMessage: setMessageId,
  })

  // 9. The side panel's default tab.
  useSidePanelDefaults(sessionKey)

  // 10. The first scroll of an opened session: to the turn the URL names, else to the bottom.
  createEffect(
    on([() => params.id, messagesLoaded], ([id, loaded]) => {
      if (!id || !loaded) return
      requestAnimationFrame(() => {
        const target = location.hash.replace(/^#/, '')
        const element = target ? document.getElementById(target) : null
        if (element) element.scrollIntoView({ block: 'start', behavior: 'instant' })
        else autoScroll.forceScrollToBottom()
      })
    }),
  )

  // 11. Stray typing lands in the composer.
  const onKeyDown = (event: KeyboardEvent) => {
    if (keepsKeystrokes(document.activeElement)) return
    if (dialog.active || !typesCharacter(event)) return
    editor?.focus()
  }
  onMount(() => document.addEventListener('keydown', onKeyDown))
  onCleanup(() => document.removeEventListener('keydown', onKeyDown))

  // The dock's height: the conversation keeps its bottom when the dock grows while it is there.
  let dock: HTMLDivElement | undefined
  onMount(() => {
    if (!dock || typeof ResizeObserver === 'undefined') return
    const observer = new ResizeObserver((entries) => {
      const height = Math.ceil(entries[0]?.contentRect.height ?? dock!.getBoundingClientRect().height)
      if (height === promptHeight()) return
      const atBottom = !!scroller && scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop < AT_BOTTOM
      setPromptHeight(height)
      if (atBottom) requestAnimationFrame(() => scroller?.scrollTo({ top: scroller.scrollHeight, behavior: 'auto' }))
    })
    observer.observe(dock)
    onCleanup(() => observer.disconnect())
  })

  const openFileTab = (path: string) => tabs().open(file.tab(path))
  const columnStyle = (): JSX.CSSProperties => ({
    ...(wide() ? { width: sidePanelOpen() ? `${layout.session.width()}px` : '100%' } : {}),
    ...(promptHeight() ? { '--prompt-height': `${promptHeight()}px` } : {}),
  })

  return (
    <div data-component="session-page" data-wide={wide() ? 'true' : 'false'} data-platform={platform.platform}>
      <SessionHeaderSlot />
      <div data-slot="session-page-main">
        <Show when={!wide() && diffs().length > 0}>
          <Tabs value={mobileTab()} onChange={(value: string) => setMobileTab(value as 'session' | 'review')} class="session-mobile-tabs">
            <Tabs.List>
              <Tabs.Trigger value="session">Session</Tabs.Trigger>
              <Tabs.Trigger value="review">{`${diffs().length} Files Changed`}</Tabs.Trigger>
            </Tabs.List>
          </Tabs>
        </Show>
        <div data-slot="session-page-column" style={columnStyle()}>
          <Show
            when={params.id}
            fallback={
              <NewSessionSlot
                onSuggestionClick={(label) => {
                  prompt.set([{ type: 'text', content: label, start: 0, end: label.length }], label.length)
                  editor?.focus()
                }}
              />
            }
          >
            {(id) => (
              <Show when={currentMessage()}>
                <Show
                  when={narrowReview()}
                  fallback={
                    <Conversation
                      sessionID={id()}
                      messages={visibleUserMessages()}
                      current={currentMessage()}
                      wide={wide()}
                      sidePanelOpen={sidePanelOpen()}
                      expanded={expanded}
                      onToggle={(messageID) => setExpanded(messageID, !expanded[messageID])}
                      onSelect={(message) => scrollToMessage(message)}
                      autoScroll={autoScroll}
                      scrollerRef={(element) => (scroller = element)}
                      onSpy={spy}
                    />
                  }
                >
                  <div data-slot="session-page-narrow-review">
                    <SessionReview
                      diffs={diffs()}
                      open={view().review.open()}
                      onOpenChange={(open) => view().review.setOpen(open)}
                      diffStyle="unified"
                      onViewFile={openFileTab}
                    />
                  </div>
                </Show>
              </Show>
            )}
          </Show>
          <div data-slot="session-page-dock" ref={dock}>
            <div data-slot="session-page-composer">
              <ComposerSlot
                ref={(element) => (editor = element)}
                newSessionWorktree={worktreeChoice(newSessionWorktree(), sync.project()?.worktree, sdk.directory)}
                onNewSessionWorktreeReset={() => setNewSessionWorktree('main')}
              />
            </div>
          </div>
        </div>
        <Show when={wide() && sidePanelOpen()}>
          <ResizeHandle
            direction="horizontal"
            size={layout.session.width()}
            min={COLUMN_MIN_WIDTH}
            max={window.innerWidth * 0.45}
            onResize={(width) => layout.session.resize(width)}
            class="session-column-handle"
          />
          <aside data-slot="session-page-side-panel">
            <SidePanelSlot sessionID={params.id} diffs={diffs()} view={view()} onViewFile={openFileTab} layout={layout} />
          </aside>
        </Show>
      </div>
      <Show when={wide() && layout.terminal.opened()}>
        <TerminalPanel />
      </Show>
    </div>
  )
}

/** "create" when asked for; otherwise the working directory when it is another worktree of the project. */
export function worktreeChoice(choice: 'main' | 'create', projectWorktree: string | undefined, directory: string): string {
  if (choice === 'create') return 'create'
  if (projectWorktree && directory !== projectWorktree) return directory
  return 'main'
}

function Conversation(props: {
  sessionID: string
  messages: readonly Message[]
  current: Message | undefined
  wide: boolean
  sidePanelOpen: boolean
  expanded: Record<string, boolean>
  onToggle: (messageID: string) => void
  onSelect: (message: Message) => void
  autoScroll: ReturnType<typeof useAutoScroll>
  scrollerRef: (element: HTMLDivElement) => void
  onSpy: () => void
}): JSX.Element {
  const lastID = () => props.messages[props.messages.length - 1]?.id
  return (
    <div data-slot="session-conversation">
      <div
        data-slot="session-scroller"
        ref={(element) => {
          props.scrollerRef(element)
          props.autoScroll.scrollRef(element)
        }}
        onClick={() => props.autoScroll.handleInteraction()}
        onScroll={() => {
          props.autoScroll.handleScroll()
          if (props.wide) props.onSpy()
        }}
      >
        <div data-slot="session-turn-list" ref={props.autoScroll.contentRef}>
          <For each={props.messages}>
            {(message) => (
              <div
                id={`message-${message.id}`}
                data-message-id={message.id}
                data-slot="session-turn-wrapper"
                data-last={message.id === lastID() ? 'true' : undefined}
              >
                <SessionTurn
                  sessionID={props.sessionID}
                  messageID={message.id}
                  stepsExpanded={props.expanded[message.id] ?? false}
                  onStepsExpandedToggle={() => props.onToggle(message.id)}
                  classes={{
                    content: 'session-page-turn-content',
                    container: [
                      'session-page-turn-container',
                      props.wide && !props.sidePanelOpen ? 'session-page-turn-centred' : '',
                      props.wide && props.sidePanelOpen && props.messages.length > 1 ? 'session-page-turn-railed' : '',
                    ]
                      .filter(Boolean)
                      .join(' '),
                  }}
                />
              </div>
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
