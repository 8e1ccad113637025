// The server's message parts for a draft, in the order the server expects them, with ids drawn in
// the order that makes the text part sort last; and the optimistic user message shown at once.
import { lastPathSegment } from '../../client/paths'
import { sortById } from '../../client/sorted_array'
import type { Message, Part } from '../../client/types'
import { Identifier } from '../identifier'
import type { AgentPart, FilePart, ImagePart, LineSelection, PromptPart } from '../prompt_types'
import { promptText } from './prompt_text'

export interface ContextFile {
  path: string
  selection?: LineSelection
}

export interface PromptMessageInput {
  draft: readonly PromptPart[]
  /** The directory the session works in; relative paths are joined to it. */
  directory: string
  sessionID: string
  agent: string
  model: { providerID: string; modelID: string }
  /** The side panel's active file first, then the context items. */
  contextFiles: readonly ContextFile[]
  now?: number
  ascending?: (kind: 'message' | 'part') => string
}

export function absolutePathIn(directory: string, path: string): string {
  if (path.startsWith('/')) return path
  return `${directory}/${path}`.replace('//', '/')
}

/**
 * "file://" and the path with each segment percent-encoded, so "?", "#", "%" and spaces in a name
 * are not read as a query or fragment; then the selection as "?start=…&end=…".
 */
export function fileUrl(absolutePath: string, selection?: LineSelection): string {
  const encoded = absolutePath.split('/').map(encodeURIComponent).join('/')
  return `file://${encoded}${selection ? `?start=${selection.startLine}&end=${selection.endLine}` : ''}`
}

export type RequestPart = Record<string, unknown> & { id: string; type: string }

export interface PromptMessage {
  messageID: string
  /** For `session.prompt`, in request order. */
  parts: RequestPart[]
  /** The user message and its parts as the store holds them. */
  message: Message
  storedParts: Part[]
}

export function buildPromptMessage(input: PromptMessageInput): PromptMessage {
  const ascending = input.ascending ?? ((kind) => Identifier.ascending(kind))
  const pills = input.draft.filter((part): part is FilePart => part.type === 'file')
  const agents = input.draft.filter((part): part is AgentPart => part.type === 'agent')
  const images = input.draft.filter((part): part is ImagePart => part.type === 'image')

  const fileParts: RequestPart[] = pills.map((pill) => {
    const absolute = absolutePathIn(input.directory, pill.path)
    return {
      id: ascending('part'),
      type: 'file',
      mime: 'text/plain',
      url: fileUrl(absolute, pill.selection),
      filename: lastPathSegment(pill.path),
      source: { type: 'file', text: { value: pill.content, start: pill.start, end: pill.end }, path: absolute },
    }
  })
  const agentParts: RequestPart[] = agents.map((agent) => ({
    id: ascending('part'),
    type: 'agent',
    name: agent.name,
    source: { value: agent.content, start: agent.start, end: agent.end },
  }))
  const seen = new Set(fileParts.map((part) => part.url as string))
  const contextParts: RequestPart[] = []
  for (const file of input.contextFiles) {
    const url = fileUrl(absolutePathIn(input.directory, file.path), file.selection)
    if (seen.has(url)) continue
    seen.add(url)
    contextParts.push({ id: ascending('part'), type: 'file', mime: 'text/plain', url, filename: lastPathSegment(file.path) })
  }
  const imageParts: RequestPart[] = images.map((image) => ({
    id: ascending('part'),
    type: 'file',
    mime: image.mime,
    url: image.dataUrl,
    filename: image.filename,
  }))
  const messageID = ascending('message')
  const textPart: RequestPart = { id: ascending('part'), type: 'text', text: promptText(input.draft) }

  const parts = [textPart, ...fileParts, ...contextParts, ...agentParts, ...imageParts]
  const message = {
    id: messageID,
    sessionID: input.sessionID,
    role: 'user',
    time: { created: input.now ?? Date.now() },
    agent: input.agent,
    model: { providerID: input.model.providerID, modelID: input.model.modelID },
  } as Message
  const storedParts = sortById(parts.map((part) => ({ ...part, sessionID: input.sessionID, messageID }) as Part))
  return { messageID, parts, message, storedParts }
}
