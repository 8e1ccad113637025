// A tool call drawn by the card its tool registered (the generic card for any other tool). A card
// that fails on what the tool gave it shows the failure in its place; the rest of the conversation,
// and the other calls of a task, stay.
import { ErrorBoundary, untrack, type JSX } from 'solid-js'
import { Dynamic } from 'solid-js/web'
import type { Part } from '../../client/types'
import { failureMessage } from '../../shell/format_error'
import { GenericToolCard } from '../tools/tool_card'
import { ToolRegistry } from '../tools/tool_registry'
import { RememberedScope } from '../ui/view_memory'
import { ToolErrorCard } from './tool_error_card'

/** The title of the error card that stands in for a card that failed. */
export const CARD_FAILED = 'This card could not be shown'

export function RegisteredCard(props: { part: Part; defaultOpen?: boolean; forceOpen: boolean }): JSX.Element {
  const state = () => (props.part.state ?? {}) as { status?: string; input?: any; metadata?: any; output?: string }
  // Chosen once, when the view is made.
  const Renderer = untrack(() => ToolRegistry.render(props.part.tool as string) ?? GenericToolCard)
  return (
    <ErrorBoundary
      fallback={(error) => {
        console.error('[ToolPart] card failed:', error)
        return <ToolErrorCard error={`${CARD_FAILED}: ${failureMessage(error)}`} />
      }}
    >
      <RememberedScope name={props.part.id}>
        <Dynamic
          component={Renderer}
          tool={props.part.tool as string}
          input={state().input ?? {}}
          metadata={state().metadata ?? {}}
          output={state().output}
          status={state().status ?? 'pending'}
          defaultOpen={props.defaultOpen}
          forceOpen={props.forceOpen}
        />
      </RememberedScope>
    </ErrorBoundary>
  )
}
