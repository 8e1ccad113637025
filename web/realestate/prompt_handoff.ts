// Where a suggested prompt goes: the draft of the conversation's composer, replaced whole; the
// Prompt context keeps it as the conversation's unsent prompt.
import { usePrompt } from '../session/prompt'
import { suggestionPrompt } from './suggestions'

export function usePromptDraft(): (message: string) => void {
  const prompt = usePrompt()
  return (message) => {
    const { parts, cursor } = suggestionPrompt(message)
    prompt.set(parts, cursor)
  }
}
