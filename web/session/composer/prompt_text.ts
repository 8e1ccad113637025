// The draft's text model: what the parts read as, and the words that open the composer's popovers.
import type { PromptPart } from '../prompt_types'

/** The prompt's text: the content of its text, file and agent parts; images add nothing. */
export function promptText(parts: readonly PromptPart[]): string {
  let text = ''
  for (const part of parts) if (part.type !== 'image') text += part.content
  return text
}

export function imagesOf<T extends PromptPart>(parts: readonly T[]): Extract<T, { type: 'image' }>[] {
  return parts.filter((part): part is Extract<T, { type: 'image' }> => part.type === 'image')
}

/** "@" and the non-blank word after it, right before the caret, or undefined. */
export function atWordBeforeCaret(text: string, caret: number): string | undefined {
  const match = /@(\S*)$/.exec(text.slice(0, caret))
  return match ? match[0] : undefined
}

export type PopoverChoice = { popover: 'at' | 'slash'; filter: string } | { popover: null }

/** Which popover the text and caret ask for: an "@" word before the caret, else a draft that is one "/" word. */
export function popoverFor(text: string, caret: number): PopoverChoice {
  const at = atWordBeforeCaret(text, caret)
  if (at !== undefined) return { popover: 'at', filter: at.slice(1) }
  const slash = /^\/(\S*)$/.exec(text)
  if (slash) return { popover: 'slash', filter: slash[1] }
  return { popover: null }
}

/** A prompt whose text is one text part. */
export function textPrompt(content: string): PromptPart[] {
  return [{ type: 'text', content, start: 0, end: content.length }]
}
