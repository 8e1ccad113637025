// One tool call of a reply: its card (or the error card of a failed call), and under it the
// permission or question prompt that waits on it.
import { createEffect, createMemo, createSignal, ErrorBoundary, on, onCleanup, Show, untrack, type Accessor, type JSX } from 'solid-js'
import { Dynamic } from 'solid-js/web'
import { Icon } from '../../shell/ui'
import { useData } from '../data'
import { PermissionPrompt } from '../prompts/permission_prompt'
import { QuestionPrompt } from '../prompts/question_prompt'
import { GenericToolCard } from '../tools/tool_card'
import { ToolRegistry } from '../tools/tool_registry'
import { Card } from '../ui'
import { toolErrorText } from './part_text'
import type { PartProps } from './text_parts'

export const PROMPT_DELAY_MS = 50

/** The title of the error card that stands in for a card that failed. */
export const CARD_FAILED = 'This card could not be shown'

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

  const Renderer = untrack(() => ToolRegistry.render(props.part.tool as string) ?? GenericToolCard)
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
      <Show
        when={failed()}
        fallback={
          // A card that fails on what the tool gave it shows the failure in its place; the rest of
          // the conversation stays.
          <ErrorBoundary
            fallback={(error) => {
              console.error('[ToolPart] card failed:', error)
              return <ToolErrorCard error={`${CARD_FAILED}: ${error instanceof Error ? error.message : String(error)}`} />
            }}
          >
            <Dynamic
              component={Renderer}
              tool={props.part.tool as string}
              input={state().input ?? {}}
              metadata={state().metadata ?? {}}
              output={state().output}
              status={state().status ?? 'pending'}
              defaultOpen={props.defaultOpen}
              forceOpen={forced()}
            />
          </ErrorBoundary>
        }
      >
        {(error) => <ToolErrorCard error={error()} />}
      </Show>
      <Show when={showPermission() && permission()}>{(request) => <PermissionPrompt request={request()} />}</Show>
      <Show when={showQuestion() && question()}>{(request) => <QuestionPrompt request={request()} />}</Show>
    </div>
  )
}

export function ToolErrorCard(props: { error: string }): JSX.Element {
  const parts = () => toolErrorText(props.error)
  return (
    <Card variant="error">
      <div data-component="tool-error">
        <Icon name="circle-ban-sign" size="small" />
        <Show when={parts().title} fallback={<div data-slot="message-part-tool-error-message">{parts().message}</div>}>
          <div data-slot="message-part-tool-error-content">
            <div data-slot="message-part-tool-error-title">{parts().title}</div>
            <div data-slot="message-part-tool-error-message">{parts().message}</div>
          </div>
        </Show>
      </div>
    </Card>
  )
}
