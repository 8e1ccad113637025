// The bar across the top of the session page: the session selector (with the way back to the parent
// of a sub-session), the new-chat link and the side panel's toggle. It sends nothing to the server.
import { A, useNavigate, useParams } from '@solidjs/router'
import { createMemo, Show, type JSX } from 'solid-js'
import { useSync } from '../../client/contexts'
import type { Session } from '../../client/types'
import { useCommand } from '../../shell/command'
import { useLayout } from '../../shell/layout'
import { IconButton, KeybindTooltip, Select, Tooltip } from '../../shell/ui'
import { createMediaQuery } from '../diff/media_query'
import { headerSessions } from './header_sessions'
import { PanelToggle } from './panel_toggle'
import './session_header.css'

export function SessionHeader(): JSX.Element {
  const params = useParams<{ id?: string }>()
  const sync = useSync()
  const layout = useLayout()
  const command = useCommand()
  const navigate = useNavigate()
  const wide = createMediaQuery('(min-width: 768px)')
  const roomy = createMediaQuery('(min-width: 1280px)')
  const sessions = createMemo(() => headerSessions(sync.data.session, params.id))

  const go = (session: Session | undefined) => {
    if (session && session.id !== params.id) navigate(`/session/${session.id}`)
  }
  const selector = (current: Session | undefined, placeholder: string) => (
    <Select<Session>
      class="session-header-select"
      variant="ghost"
      options={sessions().roots}
      current={current}
      value={(session) => session.id}
      label={(session) => session.title ?? ''}
      placeholder={placeholder}
      onSelect={go}
    />
  )

  return (
    <header data-component="session-header">
      <div data-slot="session-header-row">
        <div data-slot="session-header-start">
          <Show
            when={sessions().parent}
            fallback={
              <>
                {selector(sessions().current, 'Chat mới')}
                <Show when={sessions().current && roomy()}>
                  <KeybindTooltip title="Chat mới" keybind={command.keybind('session.new')}>
                    <IconButton
                      as={A}
                      href="/session"
                      icon="edit-small-2"
                      variant="ghost"
                      aria-label="Chat mới"
                      data-slot="session-header-new"
                    />
                  </KeybindTooltip>
                </Show>
              </>
            }
          >
            {(parent) => (
              <>
                {selector(parent(), 'Back to parent session')}
                <span data-slot="session-header-separator">/</span>
                <Tooltip value="Back to parent session">
                  <IconButton
                    icon="arrow-left"
                    variant="ghost"
                    aria-label="Back to parent session"
                    data-slot="session-header-back"
                    onClick={() => go(parent())}
                  />
                </Tooltip>
              </>
            )}
          </Show>
        </div>
        <Show when={wide()}>
          <KeybindTooltip title="Toggle sidebar" keybind={command.keybind('review.toggle')}>
            <PanelToggle open={layout.review.opened()} onToggle={() => layout.review.toggle()} />
          </KeybindTooltip>
        </Show>
      </div>
    </header>
  )
}
