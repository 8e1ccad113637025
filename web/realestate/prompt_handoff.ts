// Where a suggested prompt goes: the draft of the conversation's composer, replaced whole.
import { createRoot, createSignal } from 'solid-js'
import { suggestionPrompt } from './suggestions'

const [draft, setDraft] = createRoot(() => createSignal<ReturnType<typeof suggestionPrompt>>())
export { draft as promptDraft }

export function usePromptDraft(): (message: string) => void {
  return (message) => setDraft(suggestionPrompt(message))
}
