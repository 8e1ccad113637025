// One tool call of a reply: its card (or the error card of a failed call), and under it the
// permission or question prompt that waits on it.
import { createEffect, createMemo, createSignal, on, onCleanup, Show, untrack, type Accessor, type JSX } from 'solid-js'
import { useData } from '../data'
import { PermissionPrompt } from '../prompts/permission_prompt'
import { QuestionPrompt } from '../prompts/question_prompt'
import { RegisteredCard } from './registered_card'
import type { PartProps } from './text_parts'
import { ToolErrorCard } from './tool_error_card'

export const PROMPT_DELAY_MS = 50

/** A flag that turns true a moment after a request appears and false at once when it goes. */
function createDelayedPresence(request: Accessor<{ id: string } | undefined>, delay = PROMPT_DELAY_MS): Accessor<boolean> {
  const [shown, setShown] = createSignal(false)
  let timer: ReturnType<typeof setTimeout> | undefined
  const cancel = () => {
    if (timer !== undefined) clearTimeout(timer)
    timer = undefined
  }
  createEffect(
    on(
      () => request()?.id,
      (id) => {
        cancel()
        if (id === undefined) return setShown(false)
        if (untrack(shown)) return
        timer = setTimeout(() => {
          timer = undefined
          setShown(true)
        }, delay)
      },
    ),
  )
  onCleanup(cancel)
  return shown
}

export function ToolPart(props: PartProps): JSX.Element {
  const data = useData()
  const state = () => (props.part.state ?? {}) as { status?: string; input?: any; metadata?: any; output?: string; error?: string }

  // Only a session's first pending request is ever matched: a second one waits for the first.
  const firstFor = <T extends { id: string; tool?: any }>(list: readonly T[] | undefined) => {
    const first = list?.[0]
    return first?.tool && first.tool.callID === props.part.callID ? first : undefined
  }
  const permission = createMemo(() => firstFor(data.store.permission[props.message.sessionID] as any[]))
  const question = createMemo(() => firstFor(data.store.question[props.message.sessionID] as any[]))
  const showPermission = createDelayedPresence(permission)
  const showQuestion = createDelayedPresence(question)

  const [forced, setForced] = createSignal(false)
  createEffect(() => {
    if (permission() || question()) setForced(true)
  })

  const failed = () => {
    const s = state()
    return s.status === 'error' && typeof s.error === 'string' && s.error ? s.error : undefined
  }

  return (
    <div
      data-component="tool-part-wrapper"
      data-permission={showPermission() ? 'true' : 'false'}
      data-question={showQuestion() ? 'true' : 'false'}
    >
      <Show when={failed()} fallback={<RegisteredCard part={props.part} defaultOpen={props.defaultOpen} forceOpen={forced()} />}>
        {(error) => <ToolErrorCard error={error()} />}
      </Show>
      <Show when={showPermission() && permission()}>{(request) => <PermissionPrompt request={request()} />}</Show>
      <Show when={showQuestion() && question()}>{(request) => <QuestionPrompt request={request()} />}</Show>
    </div>
  )
}
