// Undo and redo of turns: the session's revert point moves back one user message, or forward one,
// and the composer gets the undone prompt back. The revert itself reaches the store through the
// event stream; these flows only ask for it and then point the page at the right turn.
import type { Message, Part } from '../../client/types'
import type { PromptPart } from '../prompt_types'
import { ignoreFailure } from '../../shell/ignore_failure'

interface Revertable {
  session: {
    abort(input: { sessionID: string }): Promise<unknown>
    revert(input: { sessionID: string; messageID: string }): Promise<unknown>
    unrevert(input: { sessionID: string }): Promise<unknown>
  }
}

export interface TurnFlowDeps {
  sessionID: string
  client: Revertable
  /** All of the session's user messages, ascending by id. */
  userMessages: () => readonly Message[]
  revertPoint: () => string | undefined
  status: () => string
  partsOf: (messageID: string) => readonly Part[] | undefined
  restorePrompt: (parts: readonly Part[]) => PromptPart[]
  setPrompt: (parts: PromptPart[]) => void
  resetPrompt: () => void
  setCurrentMessage: (messageID: string | undefined) => void
}

/** The last user message whose id sorts before `id`. */
export function userMessageBefore(messages: readonly Message[], id: string): Message | undefined {
  for (let i = messages.length - 1; i >= 0; i--) if (messages[i].id < id) return messages[i]
  return undefined
}

/** What undo hides: the last user message before the revert point, else the last one. */
export function undoTarget(messages: readonly Message[], revertPoint: string | undefined): Message | undefined {
  return revertPoint === undefined ? messages[messages.length - 1] : userMessageBefore(messages, revertPoint)
}

export type RedoStep = { kind: 'unrevert'; current?: Message } | { kind: 'revert'; next: Message; current?: Message }

/** Redo shows the turn at the revert point again; with nothing hidden after it, the revert goes. */
export function redoStep(messages: readonly Message[], revertPoint: string): RedoStep {
  const next = messages.find((message) => message.id > revertPoint)
  if (!next) {
    const atOrAfter = messages.filter((message) => message.id >= revertPoint)
    return { kind: 'unrevert', current: atOrAfter[atOrAfter.length - 1] }
  }
  return { kind: 'revert', next, current: userMessageBefore(messages, next.id) }
}

/** A failed revert ends the undo there: nothing is restored and the current turn stays. */
export async function undoTurn(deps: TurnFlowDeps): Promise<void> {
  const { sessionID, client } = deps
  if (deps.status() !== 'idle') await client.session.abort({ sessionID }).catch(ignoreFailure)
  const target = undoTarget(deps.userMessages(), deps.revertPoint())
  if (!target) return
  await client.session.revert({ sessionID, messageID: target.id })
  const parts = deps.partsOf(target.id)
  if (parts) deps.setPrompt(deps.restorePrompt(parts))
  deps.setCurrentMessage(userMessageBefore(deps.userMessages(), target.id)?.id)
}

export async function redoTurn(deps: TurnFlowDeps): Promise<void> {
  const revertPoint = deps.revertPoint()
  if (revertPoint === undefined) return
  const { sessionID, client } = deps
  const step = redoStep(deps.userMessages(), revertPoint)
  if (step.kind === 'unrevert') {
    await client.session.unrevert({ sessionID })
    deps.resetPrompt()
  } else await client.session.revert({ sessionID, messageID: step.next.id })
  deps.setCurrentMessage(step.current?.id)
}
