// The collapsible shell every tool card is built from, the fallback card for tools without one of
// their own, and the block cards show text output in.
import { children, createEffect, For, on, Show, splitProps, type JSX } from 'solid-js'
import { Collapsible, Icon, type IconName } from '../../shell/ui'
import { Markdown } from '../markdown'
import { createRemembered, createRememberedScroll } from '../ui/view_memory'
import type { ToolRenderProps } from './tool_registry'
import './tools.css'

export interface ToolTriggerInfo {
  title: string
  titleClass?: string
  subtitle?: string
  args?: string[]
  action?: JSX.Element
}

export interface ToolCardProps {
  icon: IconName
  trigger: ToolTriggerInfo | JSX.Element
  tool?: string
  status?: string
  defaultOpen?: boolean
  forceOpen?: boolean
  onSubtitleClick?: () => void
  children?: JSX.Element
}

function isStructured(trigger: unknown): trigger is ToolTriggerInfo {
  return typeof trigger === 'object' && trigger !== null && 'title' in trigger && !(typeof Node !== 'undefined' && trigger instanceof Node)
}

export function ToolCard(props: ToolCardProps): JSX.Element {
  // Remembered under the part's scope: a card the reader opened is open again when its turn comes back.
  const [open, setOpen] = createRemembered('card-open', props.defaultOpen ?? false)
  // Each turn to true opens the card; the user may close it again until the next turn.
  createEffect(
    on(
      () => props.forceOpen,
      (force) => force && setOpen(true),
    ),
  )
  // Asked without reading the children: reading them would build the body of a closed card.
  const hasBody = () => 'children' in props
  // Read once per change: a trigger given as elements must not be built again on every look.
  const trigger = children(() => props.trigger as JSX.Element) as unknown as () => ToolTriggerInfo | JSX.Element

  return (
    <Collapsible open={open()} onOpenChange={setOpen}>
      <Collapsible.Trigger>
        <div data-component="tool-trigger" data-tool={props.tool} data-status={props.status}>
          <div data-slot="basic-tool-tool-trigger-content">
            <div data-slot="tool-icon-wrapper">
              <Icon name={props.icon} size="small" />
            </div>
            <div data-slot="basic-tool-tool-info">
              <Show when={isStructured(trigger()) && (trigger() as ToolTriggerInfo)} fallback={trigger() as JSX.Element}>
                {(info) => <StructuredTrigger info={info()} onSubtitleClick={props.onSubtitleClick} />}
              </Show>
            </div>
          </div>
          <Show when={hasBody()}>
            <Collapsible.Arrow />
          </Show>
        </div>
      </Collapsible.Trigger>
      <Show when={hasBody()}>
        <Collapsible.Content>{props.children}</Collapsible.Content>
      </Show>
    </Collapsible>
  )
}

function StructuredTrigger(props: { info: ToolTriggerInfo; onSubtitleClick?: () => void }): JSX.Element {
  return (
    <div data-slot="basic-tool-tool-info-structured">
      <div data-slot="basic-tool-tool-info-main">
        <span data-slot="basic-tool-tool-title" class={props.info.titleClass}>
          {props.info.title}
        </span>
        <Show when={props.info.subtitle}>
          <span
            data-slot="basic-tool-tool-subtitle"
            classList={{ clickable: !!props.onSubtitleClick }}
            onClick={(event) => {
              if (!props.onSubtitleClick) return
              // The row must not open or close for a click that means "go there".
              event.stopPropagation()
              event.preventDefault()
              props.onSubtitleClick()
            }}
          >
            {props.info.subtitle}
          </span>
        </Show>
        <For each={props.info.args ?? []}>{(arg) => <span data-slot="basic-tool-tool-arg">{arg}</span>}</For>
      </div>
      {props.info.action}
    </div>
  )
}

/** A block of tool output; cards put one Markdown view of their text in it. */
export function ToolOutput(props: {
  children?: JSX.Element
  ref?: (el: HTMLDivElement) => void
  onScroll?: (event: Event) => void
}): JSX.Element {
  const position = createRememberedScroll('output-scroll')
  return (
    <div
      data-component="tool-output"
      data-scrollable=""
      ref={(element) => {
        position.ref(element)
        props.ref?.(element)
      }}
      onScroll={(event) => {
        position.onScroll(event.currentTarget)
        props.onScroll?.(event)
      }}
    >
      {props.children}
    </div>
  )
}

/** The output block holding a Markdown view of a text, or nothing while the text is empty. */
export function MarkdownOutput(props: { text?: string }): JSX.Element {
  return (
    <Show when={props.text}>
      {(text) => (
        <ToolOutput>
          <Markdown text={text()} />
        </ToolOutput>
      )}
    </Show>
  )
}

export function GenericToolCard(props: ToolRenderProps): JSX.Element {
  const [local] = splitProps(props, ['tool', 'input', 'metadata', 'output', 'status', 'defaultOpen'])
  const title = () => {
    const given = local.metadata?.title
    return typeof given === 'string' && given ? given : local.tool
  }
  const input = () => local.input ?? {}
  return (
    <ToolCard
      icon="mcp"
      trigger={{ title: title(), subtitle: local.status === 'running' ? 'Running...' : undefined }}
      defaultOpen={local.defaultOpen}
    >
      <div data-component="generic-tool-content">
        <Show when={Object.keys(input()).length > 0}>
          <div data-slot="generic-tool-section">
            <span data-slot="generic-tool-label">Input</span>
            <pre data-slot="generic-tool-code">{JSON.stringify(input(), null, 2)}</pre>
          </div>
        </Show>
        <Show when={local.output}>
          <div data-slot="generic-tool-section">
            <span data-slot="generic-tool-label">Output</span>
            <pre data-slot="generic-tool-output">{local.output}</pre>
          </div>
        </Show>
      </div>
    </ToolCard>
  )
}
