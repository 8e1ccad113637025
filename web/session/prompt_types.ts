// The parts of a prompt being composed, its context items, and how two prompts compare.

export interface LineSelection {
  startLine: number
  startChar: number
  endLine: number
  endChar: number
}

export interface TextPart {
  type: 'text'
  content: string
  start: number
  end: number
}

export interface FilePart {
  type: 'file'
  path: string
  content: string
  start: number
  end: number
  selection?: LineSelection
}

export interface AgentPart {
  type: 'agent'
  name: string
  content: string
  start: number
  end: number
}

export interface ImagePart {
  type: 'image'
  id: string
  filename: string
  mime: string
  dataUrl: string
}

export type PromptPart = TextPart | FilePart | AgentPart | ImagePart

export interface PromptContextItem {
  key: string
  type: string
  path: string
  selection?: LineSelection
}

export const emptyPrompt: readonly PromptPart[] = Object.freeze([
  Object.freeze({ type: 'text', content: '', start: 0, end: 0 }),
]) as readonly PromptPart[]

/** A deep copy: the draft never shares a part (or a file part's selection) with its caller. */
export function clonePrompt(parts: readonly PromptPart[]): PromptPart[] {
  return parts.map((part) => {
    if (part.type === 'file' && part.selection) return { ...part, selection: { ...part.selection } }
    return { ...part }
  })
}

function sameSelection(a: LineSelection | undefined, b: LineSelection | undefined): boolean {
  if (!a || !b) return a === b
  return a.startLine === b.startLine && a.startChar === b.startChar && a.endLine === b.endLine && a.endChar === b.endChar
}

function samePart(a: PromptPart, b: PromptPart): boolean {
  switch (a.type) {
    case 'text':
      return b.type === 'text' && a.content === b.content
    case 'file':
      return b.type === 'file' && a.path === b.path && sameSelection(a.selection, b.selection)
    case 'agent':
      return b.type === 'agent' && a.name === b.name
    case 'image':
      return b.type === 'image' && a.id === b.id
  }
}

/** Offsets never count, nor the shown text of file and agent mentions. */
export function samePrompt(a: readonly PromptPart[], b: readonly PromptPart[]): boolean {
  return a.length === b.length && a.every((part, index) => samePart(part, b[index]))
}

/** "file:<path>:<startLine>:<endLine>" for a file item ("undefined" for a missing selection); the type otherwise. */
export function contextItemKey(item: Omit<PromptContextItem, 'key'>): string {
  if (item.type !== 'file') return item.type
  return `file:${item.path}:${item.selection?.startLine}:${item.selection?.endLine}`
}
