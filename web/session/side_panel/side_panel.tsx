// The side panel beside the conversation: a bar of tabs (the session's changes, its context, the
// real-estate views and open files) over the body of the selected one. The tab list and the active
// tab belong to the session key in the Layout; file tabs can be reordered by dragging them.
import { useParams } from '@solidjs/router'
import { closestCenter, DragDropProvider, DragDropSensors, DragOverlay, SortableProvider } from '@thisbeyond/solid-dnd'
import { createMemo, ErrorBoundary, For, onMount, Show, Suspense, type Accessor, type JSX } from 'solid-js'
import { Dynamic } from 'solid-js/web'
import { useSDK, useSync } from '../../client/contexts'
import type { FileDiff, Message } from '../../client/types'
import { useLayout, type Layout } from '../../shell/layout'
import { catchFallenFocus } from '../../shell/focus_handover'
import { pushToast } from '../../shell/toast'
import { Icon, IconButton, Tabs, tabTrigger, Tooltip, type IconName } from '../../shell/ui'
import { ContextUsage } from '../composer/context_usage'
import { SessionContextTab } from '../context_tab/session_context_tab'
import { useExternalViews } from '../external_views'
import { failureMessage } from '../../shell/format_error'
import { useFile } from '../file'
import { usePrompt } from '../prompt'
import { ConstrainDragYAxis, createTabDrag, createUserTabChoice, DiffChanges } from '../ui'
import { FileTabLabel, FileTabView, SortableFileTab, TabCloseButton } from './file_tab'
import { SessionReviewTab } from './session_review_tab'
import { effectiveActiveTab, fileTabs, isPresent, REAL_ESTATE_TABS, type RealEstateTab } from './side_panel_rules'
import './side_panel.css'

const REAL_ESTATE: Record<RealEstateTab, { icon: IconName; label: string }> = {
  listings: { icon: 'folder', label: 'Kho hàng' },
  customers: { icon: 'checklist', label: 'Khách' },
  map: { icon: 'map', label: 'Bản đồ' },
  explore: { icon: 'expand', label: 'Khám Phá' },
}

export interface SidePanelProps {
  sessionID: string | undefined
  diffs: readonly FileDiff[]
  view: ReturnType<Layout['view']>
  onViewFile: (path: string) => void
}

/** The session key's tabs and the choices the bar and the page make with them. */
export function useSidePanelTabs() {
  const sdk = useSDK()
  const params = useParams<{ id?: string }>()
  const layout = useLayout()
  const file = useFile()
  const tabs = createMemo(() => layout.tabs({ directory: sdk.directory, session: params.id }))
  return {
    tabs,
    /** A chosen tab: a file tab id in its normal form, opened, and its file loaded. */
    choose(id: string) {
      const path = file.pathFromTab(id)
      tabs().open(path !== undefined ? file.tab(path) : id)
      if (path !== undefined) void file.load(path)
    },
    openFile(path: string) {
      tabs().open(file.tab(path))
      void file.load(path)
    },
  }
}

/**
 * The side panel, which fails in its own box. A tab body that fails shows its failure in its own
 * place (`TabBoundary`) and the other tabs stay. What is left for this boundary is the bar itself:
 * the tabs are stored, so a bar that cannot be drawn would fail again on every visit and every
 * start. They are closed, with a message, and the panel is drawn again without them.
 */
export function SidePanel(props: SidePanelProps): JSX.Element {
  const panel = useSidePanelTabs()
  return (
    <ErrorBoundary fallback={(error, reset) => <SidePanelFailure error={error} reset={reset} tabs={panel.tabs()} />}>
      <SidePanelBody {...props} />
    </ErrorBoundary>
  )
}

function SidePanelFailure(props: { error: unknown; reset: () => void; tabs: ReturnType<Layout['tabs']> }): JSX.Element {
  const message = failureMessage(props.error)
  const stored = props.tabs.tabs()
  // With no tab left to close, drawing again would fail the same way: the message stays instead.
  const closable = stored.all.length > 0 || stored.active !== undefined
  onMount(() => {
    console.error('[SidePanel] the open tabs could not be shown:', props.error)
    if (!closable) return
    props.tabs.setAll([])
    props.tabs.setActive(undefined)
    pushToast({ variant: 'error', title: 'Could not show the open tabs', description: `They were closed. ${message}` })
    props.reset()
  })
  return (
    <div data-component="side-panel">
      <Show when={!closable}>
        <div data-slot="side-panel-failure">The side panel could not be shown: {message}</div>
      </Show>
    </div>
  )
}

/** The text a tab body that failed shows in its place. */
export const TAB_FAILED = 'This tab could not be shown'

/**
 * One tab body's own box: a body that fails shows why in its place, and the tab stays open, since
 * leaving it and coming back draws it again.
 */
function TabBoundary(props: { tab: string; children: JSX.Element }): JSX.Element {
  return (
    <ErrorBoundary
      fallback={(error) => {
        console.error(`[SidePanel] the tab ${JSON.stringify(props.tab)} could not be shown:`, error)
        return (
          <div data-slot="side-panel-failure">
            {TAB_FAILED}: {failureMessage(error)}
          </div>
        )
      }}
    >
      {props.children}
    </ErrorBoundary>
  )
}

function SidePanelBody(props: SidePanelProps): JSX.Element {
  const sync = useSync()
  const layout = useLayout()
  const prompt = usePrompt()
  const external = useExternalViews()
  const file = useFile()
  const panel = useSidePanelTabs()
  const stored = () => panel.tabs().tabs()
  const hasDiffs = () => props.diffs.length > 0
  const active = createMemo(() => effectiveActiveTab(stored(), hasDiffs()))
  const present = (id: 'context' | RealEstateTab) => isPresent(stored(), id)
  const files = createMemo(() => fileTabs(stored()))
  // Only a stored choice of the review counts: a panel with nothing in it shows no body at all.
  const reviewShown = () => hasDiffs() || stored().active === 'review'
  let root: HTMLDivElement | undefined
  // An open button goes as its tab opens, a close button with its tab: the focus they had goes to the
  // tab now shown (its trigger, where no tooltip opens), or to the panel when no tab is left. Fallen
  // to the page, the next digit would reach the composer as well as an open map.
  const shownTab = () => tabTrigger(root, active()) ?? root
  const focusShownTab = () => catchFallenFocus(shownTab())
  const open = (id: RealEstateTab) => {
    panel.tabs().open(id)
    focusShownTab()
  }
  const close = (id: string) => {
    panel.tabs().close(id)
    focusShownTab()
  }
  const view: Accessor<ReturnType<Layout['view']>> = () => props.view

  const session = () => (props.sessionID ? sync.session.get(props.sessionID) : undefined)
  const messages = (): readonly Message[] => (props.sessionID ? (sync.data.message[props.sessionID] ?? []) : [])
  const visibleUserMessages = createMemo(() => {
    const revert = (session()?.revert as { messageID?: string } | undefined)?.messageID
    return messages().filter((message) => message.role === 'user' && (revert === undefined || message.id < revert))
  })
  const changedFiles = () => Number((session()?.summary as { files?: unknown } | undefined)?.files ?? 0)

  const sendToChat = (code: string) => {
    const content = `Listing ${code}: `
    prompt.set([{ type: 'text', content, start: 0, end: content.length }])
    close('explore')
  }

  const choice = createUserTabChoice((id) => panel.choose(id))

  // Positions are those of the whole stored list, so the fixed tabs before the files count too.
  const drag = createTabDrag(
    () => stored().all,
    (id, index) => panel.tabs().move(id, index),
  )
  const draggedPath = () => {
    const id = drag.active()
    return id && files().includes(id) ? file.pathFromTab(id) : undefined
  }

  const closable = (id: 'context' | RealEstateTab) => ({
    closeButton: <TabCloseButton onClose={() => close(id)} />,
    hideCloseButton: true,
    onMiddleClick: () => close(id),
  })

  const layer = (id: 'map' | 'explore', body: () => JSX.Element) => (
    <Show when={present(id)}>
      <div data-slot="side-panel-layer" data-tab={id} style={{ display: active() === id ? 'block' : 'none' }}>
        <TabBoundary tab={id}>
          <Suspense>{body()}</Suspense>
        </TabBoundary>
      </div>
    </Show>
  )

  return (
    <div ref={root} tabIndex={-1} data-component="side-panel">
      <DragDropProvider
        onDragStart={drag.onDragStart}
        onDragOver={drag.onDragOver}
        onDragEnd={drag.onDragEnd}
        collisionDetector={closestCenter}
      >
        <DragDropSensors />
        <ConstrainDragYAxis />
        <Tabs
          value={active()}
          onChange={choice.onChange}
          oncapture:pointerdown={choice.onPress}
          oncapture:click={choice.onPress}
          oncapture:keydown={choice.onPress}
          class="side-panel-tabs"
        >
          <div data-slot="side-panel-bar">
            <Tabs.List>
              <Show when={reviewShown()}>
                <Tabs.Trigger value="review">
                  <div data-slot="side-panel-trigger">
                    <DiffChanges changes={props.diffs} variant="bars" />
                    <span>Review</span>
                    <Show when={changedFiles() !== 0}>
                      <span data-slot="side-panel-badge">{changedFiles()}</span>
                    </Show>
                  </div>
                </Tabs.Trigger>
              </Show>
              <Show when={present('context')}>
                <Tabs.Trigger value="context" {...closable('context')}>
                  <div data-slot="side-panel-trigger">
                    <ContextUsage variant="indicator" />
                    <span>Context</span>
                  </div>
                </Tabs.Trigger>
              </Show>
              <For each={REAL_ESTATE_TABS}>
                {(id) => (
                  <Show when={present(id)}>
                    <Tabs.Trigger value={id} data-tab={id} {...closable(id)}>
                      <div data-slot="side-panel-trigger">
                        <Icon name={REAL_ESTATE[id].icon} size="small" />
                        <span>{REAL_ESTATE[id].label}</span>
                      </div>
                    </Tabs.Trigger>
                  </Show>
                )}
              </For>
              <SortableProvider ids={files()}>
                <For each={files()}>{(tab) => <SortableFileTab tab={tab} selected={active() === tab} onTabClose={close} />}</For>
              </SortableProvider>
            </Tabs.List>
            <div data-slot="side-panel-open-buttons">
              <For each={REAL_ESTATE_TABS}>
                {(id) => (
                  <Show when={!present(id)}>
                    <Tooltip value={REAL_ESTATE[id].label} placement="bottom">
                      <IconButton
                        icon={REAL_ESTATE[id].icon}
                        variant="ghost"
                        aria-label={REAL_ESTATE[id].label}
                        data-open-tab={id}
                        onClick={() => open(id)}
                      />
                    </Tooltip>
                  </Show>
                )}
              </For>
            </div>
          </div>

          <Show when={reviewShown()}>
            <Tabs.Content value="review" class="side-panel-body">
              <TabBoundary tab="review">
                <Suspense>
                  <SessionReviewTab
                    diffs={() => props.diffs}
                    view={view}
                    diffStyle={layout.review.diffStyle()}
                    onDiffStyleChange={(style) => layout.review.setDiffStyle(style)}
                    onViewFile={(path) => {
                      props.onViewFile(path)
                      // The review, and the view button with it, leaves for the file's tab (once its
                      // body has played out any exit animation): the press was the panel's, so the
                      // file's tab takes the focus now.
                      shownTab()?.focus()
                    }}
                  />
                </Suspense>
              </TabBoundary>
            </Tabs.Content>
          </Show>
          <Tabs.Content value="context" class="side-panel-body">
            <TabBoundary tab="context">
              <SessionContextTab messages={messages} visibleUserMessages={visibleUserMessages} view={view} info={session} />
            </TabBoundary>
          </Tabs.Content>
          <Tabs.Content value="listings" class="side-panel-body">
            <TabBoundary tab="listings">
              <Suspense>
                <Dynamic component={external.ListingsTab} view={view} />
              </Suspense>
            </TabBoundary>
          </Tabs.Content>
          <Tabs.Content value="customers" class="side-panel-body">
            <TabBoundary tab="customers">
              <Suspense>
                <Dynamic component={external.CustomersTab} view={view} />
              </Suspense>
            </TabBoundary>
          </Tabs.Content>
          <For each={files()}>
            {(tab) => (
              <Tabs.Content value={tab} class="side-panel-file-body">
                <TabBoundary tab={tab}>
                  {/* The code and diff viewers load on first use: only this body waits for them, not the page. */}
                  <Suspense fallback={<div data-slot="file-tab-message">Loading...</div>}>
                    <FileTabView tab={tab} view={view} active={() => active() === tab} />
                  </Suspense>
                </TabBoundary>
              </Tabs.Content>
            )}
          </For>
        </Tabs>
        {layer('map', () => (
          <Dynamic component={external.MapTab} view={view} isActive={() => active() === 'map'} />
        ))}
        {layer('explore', () => (
          <Dynamic component={external.ExploreTab} isActive={() => active() === 'explore'} onSendToChat={sendToChat} />
        ))}
        <DragOverlay>
          <Show when={draggedPath()}>
            {(path) => (
              <div data-slot="side-panel-drag-overlay">
                <FileTabLabel path={path()} active />
              </div>
            )}
          </Show>
        </DragOverlay>
      </DragDropProvider>
    </div>
  )
}
