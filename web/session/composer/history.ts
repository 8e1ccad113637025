// The prompt history's rules: which prompts are kept, and how the arrow keys step through them.
import { clonePrompt, emptyPrompt, samePrompt, type PromptPart } from '../prompt_types'
import { base64Bytes, MAX_ATTACHMENT_BYTES } from './attachments'
import { imagesOf, promptText } from './prompt_text'

export const HISTORY_LIMIT = 100

/** The bytes an image part's data URL holds. */
function imageBytes(dataUrl: string): number {
  const comma = dataUrl.indexOf(',')
  return base64Bytes(comma === -1 ? dataUrl : dataUrl.slice(comma + 1))
}

/**
 * The entries after sending `prompt`, newest first, or undefined when nothing changes. Images are
 * kept with their data, up to the size an attachment may have: a larger one (a prompt restored
 * from elsewhere may carry one) is left out, as the history is written whole on every change.
 */
export function addToHistory(entries: readonly (readonly PromptPart[])[], prompt: readonly PromptPart[]): PromptPart[][] | undefined {
  const copy = clonePrompt(prompt.filter((part) => part.type !== 'image' || imageBytes(part.dataUrl) <= MAX_ATTACHMENT_BYTES))
  if (promptText(copy).trim() === '' && imagesOf(copy).length === 0) return undefined
  if (entries.length > 0 && samePrompt(entries[0], copy)) return undefined
  return [copy, ...entries.map(clonePrompt)].slice(0, HISTORY_LIMIT)
}

export interface HistoryPosition {
  /** -1 while not navigating. */
  index: number
  /** The draft set aside when navigation began. */
  saved: PromptPart[] | null
}

export interface HistoryStep {
  position: HistoryPosition
  prompt: PromptPart[]
  caret: 'start' | 'end'
}

/** One step up (older) or down (newer), or undefined when there is nowhere to go. */
export function navigateHistory(
  direction: 'up' | 'down',
  entries: readonly (readonly PromptPart[])[],
  position: HistoryPosition,
  current: readonly PromptPart[],
): HistoryStep | undefined {
  const { index } = position
  if (direction === 'up') {
    if (entries.length === 0) return undefined
    if (index === -1) return { position: { index: 0, saved: clonePrompt(current) }, prompt: clonePrompt(entries[0]), caret: 'start' }
    if (index < entries.length - 1)
      return { position: { index: index + 1, saved: position.saved }, prompt: clonePrompt(entries[index + 1]), caret: 'start' }
    return undefined
  }
  if (index > 0) return { position: { index: index - 1, saved: position.saved }, prompt: clonePrompt(entries[index - 1]), caret: 'end' }
  if (index === 0) return { position: { index: -1, saved: null }, prompt: clonePrompt(position.saved ?? emptyPrompt), caret: 'end' }
  return undefined
}

/**
 * Whether an arrow key should try a history step: in a one-line draft at once, in a multi-line one
 * only from its first or last position, so the arrows still move between lines.
 */
export function arrowStepsHistory(direction: 'up' | 'down', text: string, caret: number, navigating: boolean): boolean {
  const length = text.length
  const blank = text.trim() === '' || length <= 1
  const atStart = blank ? caret <= 1 : caret === 0
  const atEnd = blank ? caret >= length - 1 : caret >= length
  const multiLine = text.includes('\n')
  if (blank || (!multiLine && !navigating)) return true
  return direction === 'up' ? atStart || (navigating && atEnd) : atEnd || (navigating && atStart)
}
