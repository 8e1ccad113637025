// A message of the conversation: the user's, or a reply's parts each through its renderer.
import { createMemo, For, type Component, type JSX } from 'solid-js'
import { Dynamic } from 'solid-js/web'
import type { Message, Part } from '../../client/types'
import { ReasoningPart, TextPart, type PartProps } from './text_parts'
import { ToolPart } from './tool_part'
import { UserMessage } from './user_message'
import './parts.css'

export const PartRenderers: Record<string, Component<PartProps>> = {
  tool: ToolPart,
  text: TextPart,
  reasoning: ReasoningPart,
}

/** Same length and the same objects at every position. */
export function sameItems<T>(a: readonly T[] | undefined, b: readonly T[] | undefined): boolean {
  if (a === b) return true
  if (!a || !b || a.length !== b.length) return false
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false
  return true
}

export function PartView(props: PartProps): JSX.Element {
  // Files, agents, step markers and the rest render nothing.
  return <Dynamic component={PartRenderers[props.part.type]} {...props} />
}

export function AssistantParts(props: { message: Message; parts: readonly Part[] }): JSX.Element {
  const shown = createMemo(() => props.parts.filter((part) => !(part.type === 'tool' && part.tool === 'todoread')), undefined, {
    equals: sameItems,
  })
  return <For each={shown()}>{(part) => <PartView part={part} message={props.message} />}</For>
}

export function MessageView(props: { message: Message; parts: readonly Part[] }): JSX.Element {
  return (
    <>
      {props.message.role === 'user' ? (
        <UserMessage message={props.message} parts={props.parts} />
      ) : props.message.role === 'assistant' ? (
        <AssistantParts message={props.message} parts={props.parts} />
      ) : null}
    </>
  )
}
