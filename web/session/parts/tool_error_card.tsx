// The card that stands in for a tool call that failed, or for a card that could not be drawn.
import { Show, type JSX } from 'solid-js'
import { Card, Icon } from '../../shell/ui'
import { toolErrorText } from './part_text'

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
