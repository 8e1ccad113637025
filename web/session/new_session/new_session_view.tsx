// What the conversation column shows before a session exists: ready-made requests above the
// composer. A click only fills the composer; the first prompt sent creates the session.
import { For, type JSX } from 'solid-js'
import { Icon, type IconName } from '../../shell/ui'
import './new_session_view.css'

export const newSessionSuggestions: readonly { label: string; icon: IconName }[] = [
  { label: 'Thêm nhà', icon: 'plus' },
  { label: 'Thêm khách', icon: 'plus' },
  { label: 'Tìm nhà phù hợp cho khách', icon: 'magnifying-glass' },
  { label: 'Báo cáo hôm nay', icon: 'checklist' },
]

export function NewSessionView(props: { onSuggestionClick?: (label: string) => void }): JSX.Element {
  return (
    <div data-component="new-session-view">
      <div data-slot="new-session-suggestions">
        <For each={newSessionSuggestions}>
          {(suggestion) => (
            <button type="button" data-slot="new-session-suggestion" onClick={() => props.onSuggestionClick?.(suggestion.label)}>
              <Icon name={suggestion.icon} size="small" />
              <span>{suggestion.label}</span>
            </button>
          )}
        </For>
      </div>
    </div>
  )
}
