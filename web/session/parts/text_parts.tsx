// Text and reasoning parts: streamed Markdown, redrawn at most every 100 ms.
import { Show, type JSX } from 'solid-js'
import type { Message, Part } from '../../client/types'
import { useData } from '../data'
import { Markdown } from '../markdown'
import { stripDirectory } from './strip_directory'
import { createThrottled } from './throttled'

export interface PartProps {
  part: Part
  message: Message
  defaultOpen?: boolean
}

const textOf = (part: Part) => (typeof part.text === 'string' ? part.text : '')

export function TextPart(props: PartProps): JSX.Element {
  const data = useData()
  const text = createThrottled(() => stripDirectory(textOf(props.part).trim(), data.directory))
  return (
    <Show when={text()}>
      <div data-component="text-part">
        <Markdown text={text()} />
      </div>
    </Show>
  )
}

export function ReasoningPart(props: PartProps): JSX.Element {
  const text = createThrottled(() => textOf(props.part).trim())
  return (
    <Show when={text()}>
      <div data-component="reasoning-part">
        <Markdown text={text()} />
      </div>
    </Show>
  )
}
