// The few words a working turn shows for what the agent is doing now.
import type { Message, Part } from '../../client/types'

const toolTexts: Record<string, string> = {
  task: 'Delegating work',
  todowrite: 'Planning next steps',
  todoread: 'Planning next steps',
  read: 'Gathering context',
  list: 'Searching the codebase',
  grep: 'Searching the codebase',
  glob: 'Searching the codebase',
  webfetch: 'Searching the web',
  edit: 'Making edits',
  write: 'Making edits',
  bash: 'Running commands',
}

// A bold heading at the very start of the reasoning, on its first line.
const leadingHeading = /^\*\*([^\n]+?)\*\*/

export function partStatusText(part: Part | undefined): string | undefined {
  if (!part) return undefined
  switch (part.type) {
    case 'tool':
      return Object.hasOwn(toolTexts, part.tool as string) ? toolTexts[part.tool as string] : undefined
    case 'reasoning': {
      const text = typeof part.text === 'string' ? part.text.trimStart() : ''
      const heading = leadingHeading.exec(text)?.[1].trim()
      return heading ? `Thinking · ${heading}` : 'Thinking'
    }
    case 'text':
      return 'Gathering thoughts'
    default:
      return undefined
  }
}

type PartsOf = (messageID: string) => readonly Part[] | undefined
type MessagesOf = (sessionID: string) => readonly Message[] | undefined

function runningTaskSession(part: Part): string | undefined {
  if (part.type !== 'tool' || part.tool !== 'task') return undefined
  const state = part.state as { status?: string; metadata?: { sessionId?: unknown } } | undefined
  if (state?.status !== 'running') return undefined
  const child = state.metadata?.sessionId
  return typeof child === 'string' && child ? child : undefined
}

/**
 * The status a turn would show now: the newest part of its replies, or, while a task runs in a child
 * session, the newest part of that child's newest assistant message.
 */
export function turnCandidateStatus(replies: readonly Message[], partsOf: PartsOf, messagesOf: MessagesOf): string | undefined {
  let latest: Part | undefined
  let child: string | undefined
  search: for (let r = replies.length - 1; r >= 0; r--) {
    const parts = partsOf(replies[r].id) ?? []
    for (let p = parts.length - 1; p >= 0; p--) {
      latest ??= parts[p]
      child = runningTaskSession(parts[p])
      if (child) break search
    }
  }
  if (child) {
    const messages = messagesOf(child) ?? []
    for (let m = messages.length - 1; m >= 0; m--) {
      if (messages[m].role !== 'assistant') continue
      const parts = partsOf(messages[m].id)
      if (!parts || parts.length === 0) continue
      return partStatusText(parts[parts.length - 1])
    }
  }
  return partStatusText(latest)
}
