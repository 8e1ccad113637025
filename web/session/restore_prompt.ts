// Turns the stored parts of a sent user message back into a composer draft, so that an undone
// prompt comes back ready to edit: its text, its mentions at their places and its pasted images.
import type { Part } from '../client/types'
import type { ImagePart, LineSelection, PromptPart } from './prompt_types'

interface Mention {
  kind: 'file' | 'agent'
  start: number
  end: number
  value: string
  path?: string
  selection?: LineSelection
  name?: string
}

type Loose = Record<string, any>

/** The longest text the user wrote; synthetic and ignored parts are the server's own additions. */
function baseText(parts: readonly Part[]): string {
  let best: string | undefined
  for (const part of parts as readonly Loose[]) {
    if (part.type !== 'text' || part.synthetic || part.ignored) continue
    const text = typeof part.text === 'string' ? part.text : ''
    if (best === undefined || text.length > best.length) best = text
  }
  return best ?? ''
}

export function relativePath(path: string, directory?: string): string {
  if (!directory) return path
  const withSlash = directory.endsWith('/') ? directory : `${directory}/`
  if (path.startsWith(withSlash)) return path.slice(withSlash.length)
  if (path.startsWith(directory)) {
    const rest = path.slice(directory.length)
    return rest.startsWith('/') ? rest.slice(1) : rest
  }
  return path
}

/** The line range a file URL's query names: "?start=3&end=9" gives lines 3..9. */
export function selectionFromFileUrl(url: string): LineSelection | undefined {
  const mark = url.indexOf('?')
  if (mark === -1) return undefined
  const query = new URLSearchParams(url.slice(mark + 1))
  const start = Number(query.get('start') || 0)
  const end = Number(query.get('end') || 0)
  if (!Number.isFinite(start) || !Number.isFinite(end)) return undefined
  return { startLine: start, endLine: end, startChar: 0, endChar: 0 }
}

function collect(parts: readonly Part[], directory?: string): { mentions: Mention[]; images: ImagePart[] } {
  const mentions: Mention[] = []
  const images: ImagePart[] = []
  for (const part of parts as readonly Loose[]) {
    if (part.type === 'file') {
      const text = part.source?.text
      if (text) {
        const value = String(text.value ?? '')
        const raw = value.startsWith('@') ? value.slice(1) : typeof part.source.path === 'string' ? part.source.path : value
        mentions.push({
          kind: 'file',
          start: Number(text.start),
          end: Number(text.end),
          value,
          path: relativePath(raw, directory),
          selection: typeof part.url === 'string' ? selectionFromFileUrl(part.url) : undefined,
        })
      } else if (typeof part.url === 'string' && part.url.startsWith('data:')) {
        images.push({ type: 'image', id: part.id, filename: part.filename || 'attachment', mime: part.mime, dataUrl: part.url })
      }
    } else if (part.type === 'agent' && part.source) {
      mentions.push({
        kind: 'agent',
        start: Number(part.source.start),
        end: Number(part.source.end),
        value: String(part.source.value ?? ''),
        name: part.name,
      })
    }
  }
  return { mentions, images }
}

export function restorePromptFromParts(parts: readonly Part[], options: { directory?: string } = {}): PromptPart[] {
  const text = baseText(parts)
  const { mentions, images } = collect(parts, options.directory)
  mentions.sort((a, b) => a.start - b.start || a.end - b.end)

  const out: PromptPart[] = []
  let read = 0
  let write = 0
  const emitText = (content: string) => {
    if (!content) return
    out.push({ type: 'text', content, start: write, end: write + content.length })
    write += content.length
  }

  for (const mention of mentions) {
    if (!(mention.start >= 0) || !(mention.end >= mention.start) || !mention.value) continue
    let from: number
    if (mention.end <= text.length && mention.start >= read && text.slice(mention.start, mention.end) === mention.value) {
      from = mention.start
    } else {
      // The recorded place no longer matches: look for the value further on.
      from = text.indexOf(mention.value, read)
      if (from === -1) continue
    }
    const to = from + mention.value.length
    emitText(text.slice(read, from))
    const span = { content: mention.value, start: write, end: write + mention.value.length }
    if (mention.kind === 'file') {
      out.push({ type: 'file', path: mention.path ?? '', ...span, ...(mention.selection ? { selection: mention.selection } : {}) })
    } else {
      out.push({ type: 'agent', name: mention.name ?? '', ...span })
    }
    write = span.end
    read = to
  }
  emitText(text.slice(read))
  if (out.length === 0) out.push({ type: 'text', content: '', start: 0, end: 0 })
  return [...out, ...images]
}
