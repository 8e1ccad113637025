// Pure helpers of the part renderers: mention spans of the user's text, tool error titles and the
// diagnostics listed under edit and write cards.

export interface TextSpan {
  text: string
  type?: 'file' | 'agent'
}

interface Range {
  start: number
  end: number
  type: 'file' | 'agent'
}

const isOffset = (value: unknown): value is number => typeof value === 'number'

/** Cuts the user's text into plain spans and file and agent mentions; together they are the whole text. */
export function mentionSpans(text: string, references: readonly any[], agents: readonly any[]): TextSpan[] {
  const ranges: Range[] = []
  for (const ref of references) {
    const source = ref?.source?.text
    if (isOffset(source?.start) && isOffset(source?.end)) ranges.push({ start: source.start, end: source.end, type: 'file' })
  }
  for (const agent of agents) {
    const source = agent?.source
    if (isOffset(source?.start) && isOffset(source?.end)) ranges.push({ start: source.start, end: source.end, type: 'agent' })
  }
  // A stable sort keeps files before agents that start at the same place.
  ranges.sort((a, b) => a.start - b.start)
  const spans: TextSpan[] = []
  let position = 0
  for (const range of ranges) {
    // Offsets from the server are clamped, so a range past the end cannot repeat or drop text.
    const start = Math.min(Math.max(range.start, 0), text.length)
    const end = Math.min(Math.max(range.end, start), text.length)
    if (start < position) continue
    if (start > position) spans.push({ text: text.slice(position, start) })
    if (end > start) spans.push({ text: text.slice(start, end), type: range.type })
    position = end
  }
  if (position < text.length) spans.push({ text: text.slice(position) })
  return spans
}

/** A tool error as a short title and its message, when the text starts with a short head. */
export function toolErrorText(error: string): { title?: string; message: string } {
  const text = error.replace('Error: ', '')
  const [head, ...rest] = text.split(': ')
  if (head && head.length < 30) return { title: head, message: rest.join(': ') }
  return { message: text }
}

export interface Diagnostic {
  severity?: number
  message?: string
  range?: { start?: { line?: number; character?: number } }
}

/** The first three errors (severity 1) reported for exactly this file. */
export function errorDiagnostics(diagnostics: Record<string, Diagnostic[]> | undefined, file: string | undefined): Diagnostic[] {
  if (!diagnostics || !file) return []
  const list = diagnostics[file]
  if (!Array.isArray(list)) return []
  return list.filter((entry) => entry?.severity === 1).slice(0, 3)
}
