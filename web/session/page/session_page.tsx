// The session route's page: the header, the conversation column with the composer docked at its
// bottom, the side panel and the terminal panel. It loads the session when the route id changes,
// keeps track of the current turn (scroll spy, stepping, URL hash), opens the newest turn's steps
// while the agent works, and sends stray typing to the composer.
import { useParams } from '@solidjs/router'
import { batch, createEffect, createMemo, createSignal, on, onCleanup, onMount, Show, Suspense, untrack, type JSX } from 'solid-js'
import { createStore, produce } from 'solid-js/store'
import { useSDK, useSync } from '../../client/contexts'
import type { FileDiff, Message } from '../../client/types'
import { useDialog } from '../../shell/dialog'
import { useLayout } from '../../shell/layout'
import { usePlatform } from '../../shell/platform'
import { ResizeHandle, Tabs } from '../../shell/ui'
import { useSessionCommands } from '../commands/session_commands'
import { PromptInput } from '../composer/prompt_input'
import { useRestoreAgentAndModel } from '../composer/restore_agent_model'
import { createMediaQuery } from '../diff/media_query'
import { useFile } from '../file'
import { SessionHeader } from '../header/session_header'
import { NewSessionView } from '../new_session/new_session_view'
import { sameItems } from '../parts/message_view'
import { usePrompt } from '../prompt'
import { SessionReviewTab } from '../side_panel/session_review_tab'
import { SidePanel } from '../side_panel/side_panel'
import { useSidePanelDefaults, useSidePanelTabUpkeep } from '../side_panel/side_panel_upkeep'
import { useTerminal } from '../terminal'
import '../tools/builtin_cards'
import { Conversation } from './conversation'
import { spyCurrent, stepTarget } from './scroll_spy'
import { keepsKeystrokes, typesCharacter } from './stray_typing'
import { followColumnWheel } from './column_wheel'
import { TerminalPanel } from './terminal_panel'
import { createTimelineWindow } from './timeline_window'
import { followDockHeight } from './dock_height'
import { afterDrawn } from './after_drawn'
import { keepTurnsOf } from './turn_keeping'
import { useAutoScroll } from '../ui/use_auto_scroll'
import { createViewMemory, ViewMemoryProvider } from '../ui/view_memory'
import './session_page.css'

const WIDE_QUERY = '(min-width: 768px)'
const SPY_OFFSET = 100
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
  // Read by every entry of the rail: found once per change, not once per reader.
  const currentMessage = createMemo(() => visibleUserMessages().find((message) => message.id === messageId()) ?? lastVisible())
  const diffs = (): readonly FileDiff[] => (params.id ? (sync.data.session_diff[params.id] ?? []) : [])
  const status = () => (params.id ? sync.data.session_status[params.id] : undefined) ?? { type: 'idle' }
  const working = () => status().type !== 'idle'
  const sidePanelOpen = () => layout.review.opened()
  const narrowReview = () => !wide() && diffs().length > 0 && mobileTab() === 'review'

  const autoScroll = useAutoScroll({ working })
  const timeline = createTimelineWindow()
  // What the reader opened or scrolled inside the turns, for as long as the session is shown: a turn
  // the timeline drops and draws again comes back as it was. Keyed by message and part ids.
  const turnMemory = createViewMemory()
  keepTurnsOf(userMessages, timeline, turnMemory)

  function scrollToMessage(message: Message, behavior: ScrollBehavior = 'smooth') {
    setMessageId(message.id)
    const element = document.getElementById(`message-${message.id}`)
    if (element && behavior === 'smooth') timeline.glideTo(element)
    else if (element) {
      timeline.release()
      element.scrollIntoView({ block: 'start', behavior })
    }
    // In place: no history entry and no route change.
    history.replaceState(history.state, '', `${location.pathname}${location.search}#message-${message.id}`)
  }

  function step(delta: number) {
    const target = stepTarget(visibleUserMessages(), currentMessage()?.id, delta)
    if (target) scrollToMessage(target, 'instant')
  }

  // The scroll spy runs at most once per animation frame and reads a few offsets.
  let spyFrame: number | undefined
  function spy() {
    if (spyFrame !== undefined || !scroller) return
    spyFrame = requestAnimationFrame(() => {
      spyFrame = undefined
      if (!scroller) return
      const turns = scroller.querySelectorAll<HTMLElement>('[data-message-id]')
      const index = spyCurrent(turns.length, (i) => turns[i].offsetTop, scroller.scrollTop + SPY_OFFSET)
      const current = index >= 0 ? turns[index].dataset.messageId : undefined
      if (current && current !== messageId()) setMessageId(current)
    })
  }
  onCleanup(() => spyFrame !== undefined && cancelAnimationFrame(spyFrame))

  // 1. The side panel's tab upkeep.
  useSidePanelTabUpkeep()

  // 2. The last turn's agent and model come back into the composer's selection.
  useRestoreAgentAndModel(lastVisible)

  // 3. Sync the session the route names. One the store already holds is drawn from it at once, and
  // its events have kept it current: its refresh (up to 1,000 messages requested through the host,
  // parsed and compared with what is held) waits until the opened view has been drawn, where it would
  // otherwise hold up the opening's first frames on a busy machine.
  createEffect(
    on(
      () => params.id,
      (id) => {
        if (!id) return
        const refresh = () => void sync.session.sync(id).catch((error: unknown) => console.error('[Session] sync failed:', error))
        if (untrack(() => sync.data.message[id]) === undefined) return refresh()
        onCleanup(afterDrawn(refresh))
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

  // 5. A new prompt makes the newest turn current again, and brings the view down to it: the session
  // may go from idle to idle without the busy status ever reaching the page (a prompt that fails at
  // once), so following its work alone does not. Only a newer turn of the session already shown
  // counts: opening another session is not a prompt, and its first scroll (10.) places its view.
  createEffect(
    on(
      () => [params.id, lastVisible()?.id] as const,
      ([session, id], previous) => {
        if (id === undefined || !previous || previous[0] !== session || previous[1] === undefined || id <= previous[1]) return
        setMessageId(undefined)
        autoScroll.forceScrollToBottom()
      },
      { defer: true },
    ),
  )

  // 6. Another session: nothing of the previous one's position carries over, nor the hold that kept
  // its view at its bottom (the new-session view has no view to hold).
  createEffect(
    on(
      () => params.id,
      () => {
        timeline.release()
        batch(() => {
          setMessageId(undefined)
          setExpanded(produce((all) => Object.keys(all).forEach((key) => delete all[key])))
        })
      },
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
  useSidePanelDefaults()

  // 10. The first scroll of an opened session: to the turn the URL names, else to the bottom.
  createEffect(
    on([() => params.id, messagesLoaded], ([id, loaded]) => {
      if (!id || !loaded) return
      requestAnimationFrame(() => {
        const target = location.hash.replace(/^#/, '')
        const element = target ? document.getElementById(target) : null
        // Whatever held the previous session's view at its bottom lets go: the reader asked for this turn.
        timeline.release()
        if (element) {
          autoScroll.stopFollowing()
          element.scrollIntoView({ block: 'start', behavior: 'instant' })
        } else {
          autoScroll.forceScrollToBottom()
          // The turns near the bottom are drawn and measured after this: the view waits for them there.
          timeline.holdBottom()
        }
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
  onMount(() => dock && followDockHeight(dock, () => scroller, promptHeight, setPromptHeight))

  let column: HTMLDivElement | undefined
  onMount(() => {
    if (column) onCleanup(followColumnWheel(column, () => scroller))
  })

  const openFileTab = (path: string) => tabs().open(file.tab(path))
  const columnStyle = (): JSX.CSSProperties => ({
    ...(wide() ? { width: sidePanelOpen() ? `${layout.session.width()}px` : '100%' } : {}),
    ...(promptHeight() ? { '--prompt-height': `${promptHeight()}px` } : {}),
  })

  // Each region waits for what it loads later in its own place: nothing of the page is replaced by a
  // boundary above it once the page is shown.
  return (
    <div data-component="session-page" data-wide={wide() ? 'true' : 'false'} data-platform={platform.platform}>
      <Suspense>
        <SessionHeader />
      </Suspense>
      <div data-slot="session-page-main">
        <Show when={!wide() && diffs().length > 0}>
          <Tabs value={mobileTab()} onChange={(value: string) => setMobileTab(value as 'session' | 'review')} class="session-mobile-tabs">
            <Tabs.List>
              <Tabs.Trigger value="session">Session</Tabs.Trigger>
              <Tabs.Trigger value="review">{`${diffs().length} Files Changed`}</Tabs.Trigger>
            </Tabs.List>
          </Tabs>
        </Show>
        <div data-slot="session-page-column" style={columnStyle()} ref={column}>
          <Suspense fallback={<Loading />}>
            <Show
              when={params.id}
              fallback={
                <NewSessionView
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
                      <ViewMemoryProvider memory={turnMemory}>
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
                          timeline={timeline}
                          scrollerRef={(element) => (scroller = element)}
                          onSpy={spy}
                        />
                      </ViewMemoryProvider>
                    }
                  >
                    <div data-slot="session-page-narrow-review">
                      <SessionReviewTab
                        diffs={diffs}
                        view={view}
                        diffStyle="unified"
                        onViewFile={openFileTab}
                        classes={{
                          root: 'session-page-narrow-review-root',
                          header: 'session-page-narrow-review-side',
                          container: 'session-page-narrow-review-side',
                        }}
                      />
                    </div>
                  </Show>
                </Show>
              )}
            </Show>
          </Suspense>
          <div data-slot="session-page-dock" ref={dock}>
            <div data-slot="session-page-composer">
              <Suspense>
                <PromptInput
                  ref={(element) => (editor = element)}
                  newSessionWorktree={worktreeChoice(newSessionWorktree(), sync.project()?.worktree, sdk.directory)}
                  onNewSessionWorktreeReset={() => setNewSessionWorktree('main')}
                />
              </Suspense>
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
            <Suspense fallback={<Loading />}>
              <SidePanel sessionID={params.id} diffs={diffs()} view={view()} onViewFile={openFileTab} />
            </Suspense>
          </aside>
        </Show>
      </div>
      <Show when={wide() && layout.terminal.opened()}>
        <Suspense>
          <TerminalPanel />
        </Suspense>
      </Show>
    </div>
  )
}

/** The place of something that is still loading. */
function Loading(): JSX.Element {
  return <div data-slot="session-page-loading">Loading...</div>
}

/** "create" when asked for; otherwise the working directory when it is another worktree of the project. */
export function worktreeChoice(choice: 'main' | 'create', projectWorktree: string | undefined, directory: string): string {
  if (choice === 'create') return 'create'
  if (projectWorktree && directory !== projectWorktree) return directory
  return 'main'
}
