// An opened session continues with the agent and model of its last prompt: the composer's choice
// follows the session's newest visible user message whenever that message changes, so the next
// prompt does not go out with whatever agent the composer last showed.
import { createEffect, on } from 'solid-js'
import { useLocal } from '../../client/contexts'
import type { Message, ModelKey } from '../../client/types'

/** The agent and model a user message names; a field of another shape names nothing. */
export function agentAndModelOf(message: Message): { agent?: string; model?: ModelKey } {
  const agent = typeof message.agent === 'string' && message.agent !== '' ? message.agent : undefined
  const model = message.model as Partial<ModelKey> | null | undefined
  const named =
    model && typeof model === 'object' && typeof model.providerID === 'string' && typeof model.modelID === 'string'
      ? { providerID: model.providerID, modelID: model.modelID }
      : undefined
  return { ...(agent ? { agent } : {}), ...(named?.providerID && named.modelID ? { model: named } : {}) }
}

/** Sets the composer's agent, then its model (which is kept per agent), from the last user message. */
export function useRestoreAgentAndModel(lastUserMessage: () => Message | undefined): void {
  const local = useLocal()
  createEffect(
    on(
      () => lastUserMessage()?.id,
      () => {
        const message = lastUserMessage()
        if (!message) return
        const { agent, model } = agentAndModelOf(message)
        if (agent) local.agent.set(agent)
        if (model) local.model.set(model)
      },
    ),
  )
}
