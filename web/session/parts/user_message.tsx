// The user's message: attachments, then the typed text with its file and agent mentions coloured.
import { For, Show, type JSX } from 'solid-js'
import type { Message, Part } from '../../client/types'
import { useDialog } from '../../shell/dialog'
import { Icon } from '../../shell/ui'
import { ImagePreview } from '../ui'
import { mentionSpans } from './part_text'

const isImage = (part: Part) => typeof part.mime === 'string' && part.mime.startsWith('image/')
const isAttachment = (part: Part) => part.type === 'file' && (isImage(part) || part.mime === 'application/pdf')

export function UserMessage(props: { message: Message; parts: readonly Part[] }): JSX.Element {
  const dialog = useDialog()
  const attachments = () => props.parts.filter(isAttachment)
  const text = () => {
    const typed = props.parts.find((part) => part.type === 'text' && !part.synthetic)
    return typed && typeof typed.text === 'string' ? typed.text : ''
  }
  const references = () =>
    props.parts.filter((part) => part.type === 'file' && !isAttachment(part) && (part.source as any)?.text?.start !== undefined)
  const agents = () => props.parts.filter((part) => part.type === 'agent')

  return (
    <div data-component="user-message">
      <Show when={attachments().length > 0}>
        <div data-slot="user-message-attachments">
          <For each={attachments()}>
            {(part) => {
              const url = () => (typeof part.url === 'string' && part.url ? part.url : undefined)
              const clickable = () => isImage(part) && !!url()
              return (
                <div
                  data-slot="user-message-attachment"
                  data-type={isImage(part) ? 'image' : 'file'}
                  data-clickable={clickable() ? 'true' : 'false'}
                  onClick={() => {
                    if (!clickable()) return
                    dialog.show(() => <ImagePreview src={url()!} alt={typeof part.filename === 'string' ? part.filename : undefined} />)
                  }}
                >
                  <Show
                    when={clickable()}
                    fallback={
                      <div data-slot="user-message-attachment-icon">
                        <Icon name="folder" />
                      </div>
                    }
                  >
                    <img
                      data-slot="user-message-attachment-image"
                      src={url()}
                      alt={typeof part.filename === 'string' && part.filename ? part.filename : 'attachment'}
                    />
                  </Show>
                </div>
              )
            }}
          </For>
        </div>
      </Show>
      <Show when={text()}>
        <div data-slot="user-message-text">
          <HighlightedPromptText text={text()} references={references()} agents={agents()} />
        </div>
      </Show>
    </div>
  )
}

export function HighlightedPromptText(props: { text: string; references: readonly Part[]; agents: readonly Part[] }): JSX.Element {
  const spans = () => mentionSpans(props.text, props.references, props.agents)
  return (
    <For each={spans()}>
      {(span) => (
        <span classList={{ 'text-syntax-property': span.type === 'file', 'text-syntax-type': span.type === 'agent' }}>{span.text}</span>
      )}
    </For>
  )
}
