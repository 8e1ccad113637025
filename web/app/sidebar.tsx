// The left column of the signed-in window: product mark, new session, the directory's sessions,
// settings and sign-out; expanded with texts or collapsed to a strip of icon buttons.
import { A, useNavigate, useParams } from '@solidjs/router'
import { createMemo, createSignal, For, Show, type JSX } from 'solid-js'
import { useSync } from '../client/contexts'
import { useAuth } from '../shell/auth'
import { useLayout } from '../shell/layout'
import { Button, Icon, IconButton, LogoMark, Tooltip } from '../shell/ui'
import { FIRST_PAGE, PAGE_STEP, rootSessionsNewestFirst, type SidebarSession } from './sidebar_sessions'

export function Sidebar(props: { forceExpanded?: boolean; openSettings: () => void }): JSX.Element {
  const sync = useSync()
  const auth = useAuth()
  return (
    <SidebarView
      forceExpanded={props.forceExpanded}
      openSettings={props.openSettings}
      sessions={() => sync.data.session ?? []}
      signOut={() => auth.logout()}
    />
  )
}

export function SidebarView(props: {
  forceExpanded?: boolean
  openSettings: () => void
  sessions: () => readonly SidebarSession[]
  signOut: () => void
}): JSX.Element {
  const layout = useLayout()
  const navigate = useNavigate()
  const params = useParams<{ id?: string }>()
  const [shown, setShown] = createSignal(FIRST_PAGE)
  const expanded = () => props.forceExpanded || layout.sidebar.opened()
  const sessions = createMemo(() => rootSessionsNewestFirst(props.sessions()))
  const rows = () => sessions().slice(0, shown())

  const newSession = () => {
    navigate('/session')
    layout.mobileSidebar.hide()
  }

  return (
    <nav data-component="sidebar" data-expanded={expanded() ? '' : undefined} class="flex h-full flex-col">
      <div data-slot="sidebar-header" class="flex h-12 shrink-0 items-center px-3 pt-1.5" classList={{ 'justify-center': !expanded() }}>
        <A href="/" class="flex items-center gap-2" onClick={() => layout.mobileSidebar.hide()}>
          <LogoMark class="size-6" />
          <Show when={expanded()}>
            <span class="text-14-medium text-text-strong">Korth</span>
          </Show>
        </A>
        <Show when={expanded()}>
          <div class="flex-1" />
          <IconButton icon="layout-left-partial" variant="ghost" aria-label="Collapse sidebar" onClick={() => layout.sidebar.toggle()} />
        </Show>
      </div>

      <div data-slot="sidebar-body" class="min-h-0 flex-1 overflow-y-auto px-3 pb-3 [scrollbar-width:none]">
        <Show
          when={expanded()}
          fallback={
            <Tooltip value="Chat mới" placement="right">
              <button
                type="button"
                data-slot="sidebar-new-session"
                aria-label="Chat mới"
                class="flex w-full justify-center py-2 text-text-weaker transition-transform hover:scale-110"
                onClick={newSession}
              >
                <Icon name="plus" size="small" />
              </button>
            </Tooltip>
          }
        >
          <button
            type="button"
            data-slot="sidebar-new-session"
            class="text-14-medium mb-4 flex w-full items-center justify-center gap-2 rounded-lg border border-border-base py-2"
            onClick={newSession}
          >
            <Icon name="plus" size="small" />
            New session
          </button>
          <div data-slot="sidebar-sessions" class="flex flex-col gap-0.5">
            <For each={rows()}>
              {(session) => (
                <A
                  href={`/session/${session.id}`}
                  data-slot="sidebar-session"
                  data-current={params.id === session.id ? '' : undefined}
                  class="text-14-regular flex min-w-0 items-center gap-2 rounded-lg p-2"
                  classList={{
                    'bg-surface-raised-base-hover': params.id === session.id,
                    'hover:bg-[color-mix(in_srgb,var(--surface-raised-base-hover)_50%,transparent)]': params.id !== session.id,
                  }}
                  onClick={() => layout.mobileSidebar.hide()}
                >
                  <span class="text-text-weak">—</span>
                  <span class="truncate">{session.title || 'New session'}</span>
                </A>
              )}
            </For>
          </div>
          <Show when={sessions().length > shown()}>
            <Button variant="ghost" class="mt-2 w-full" onClick={() => setShown((n) => n + PAGE_STEP)}>
              Load more
            </Button>
          </Show>
          <Show when={rows().length === 0}>
            <p class="mt-4 text-center text-text-weak">No sessions yet</p>
          </Show>
        </Show>
      </div>

      <div data-slot="sidebar-footer" class="p-3">
        <Show
          when={expanded()}
          fallback={
            <div class="flex flex-col gap-1">
              <Tooltip value="Cài đặt" placement="right">
                <IconButton icon="settings-gear" variant="ghost" class="w-full" aria-label="Cài đặt" onClick={props.openSettings} />
              </Tooltip>
              <Tooltip value="Expand sidebar" placement="right">
                <IconButton
                  icon="layout-right-partial"
                  variant="ghost"
                  class="w-full"
                  aria-label="Expand sidebar"
                  onClick={() => layout.sidebar.toggle()}
                />
              </Tooltip>
            </div>
          }
        >
          <div class="flex items-center gap-2">
            <Button variant="ghost" icon="settings-gear" class="flex-1 justify-start" onClick={props.openSettings}>
              Cài đặt
            </Button>
            <button type="button" data-slot="sidebar-sign-out" class="text-text-weak hover:text-text-base" onClick={() => props.signOut()}>
              Đăng xuất
            </button>
          </div>
        </Show>
      </div>
    </nav>
  )
}
