// Four prepared requests to the agent. A click replaces the composer's draft with the request;
// nothing is sent until the user sends it.
import { For, type JSX } from 'solid-js'
import { usePromptDraft } from './prompt_handoff'
import type { Suggestion } from './suggestions'

export function SuggestedPrompts(props: { suggestions: Suggestion[] }): JSX.Element {
  const setDraft = usePromptDraft()
  return (
    <div data-component="suggested-prompts" class="flex flex-col gap-2 border-t border-border-weak-base pt-4">
      <div class="flex items-center gap-1.5">
        <span class="text-icon-info-base">💡</span>
        <span class="text-12-medium text-text-strong">Gợi ý hành động</span>
      </div>
      <For each={props.suggestions}>
        {(suggestion) => (
          <button
            type="button"
            data-slot="suggestion"
            class="flex w-full items-center gap-2 rounded-lg border border-icon-info-base/30 bg-linear-to-r from-icon-info-base/10 to-icon-info-base/5 px-3 py-2 text-left shadow-xs transition hover:border-icon-info-base/60 hover:from-icon-info-base/20 hover:to-icon-info-base/10 hover:shadow-sm"
            onClick={() => setDraft(suggestion.message)}
          >
            <span class="text-icon-info-base">→</span>
            <span class="text-[13px] text-text-strong">{suggestion.label}</span>
          </button>
        )}
      </For>
    </div>
  )
}
