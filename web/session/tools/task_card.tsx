// A task that runs a sub-agent in a child session: the child's tool calls as a list that follows
// its newest entry, or, while the child waits on a permission, that call with its prompt.
import { createMemo, For, Show, type JSX } from 'solid-js'
import type { Part } from '../../client/types'
import { Icon } from '../../shell/ui'
import { useData } from '../data'
import { useAutoScroll } from '../ui/use_auto_scroll'
import { RegisteredCard } from '../parts/registered_card'
import { PermissionPrompt } from '../prompts/permission_prompt'
import { passThrough } from './search_cards'
import { GenericToolCard, ToolCard, ToolOutput, type ToolTriggerInfo } from './tool_card'
import { getToolInfo, text } from './tool_info'
import { ToolRegistry, type ToolRenderProps } from './tool_registry'

export function TaskCard(props: ToolRenderProps): JSX.Element {
  const data = useData()
  const child = () => text(props.metadata.sessionId) || undefined
  const childPermission = createMemo(() => {
    const id = child()
    return id ? data.store.permission[id]?.[0] : undefined
  })
  const childPart = createMemo((): Part | undefined => {
    const tool = childPermission()?.tool as { messageID?: string; callID?: string } | undefined
    const id = child()
    if (!tool || !id) return undefined
    const messages = data.store.message[id] ?? []
    const message = [...messages].reverse().find((entry) => entry.id === tool.messageID)
    if (!message) return undefined
    return (data.store.part[message.id] ?? []).find((part) => part.type === 'tool' && part.callID === tool.callID)
  })
  const trigger = (): ToolTriggerInfo => ({
    title: `${text(props.input.subagent_type) || props.tool} Agent`,
    titleClass: 'capitalize',
    subtitle: text(props.input.description),
  })
  const openChild = () => {
    const id = child()
    if (id) data.navigateToSession(id)
  }
  const Shell = (shellProps: { children?: JSX.Element }) => (
    <ToolCard {...passThrough(props)} defaultOpen icon="task" trigger={trigger()} onSubtitleClick={openChild} {...shellProps} />
  )

  return (
    <div data-component="tool-part-wrapper" data-permission={childPermission() ? 'true' : 'false'}>
      <Show
        when={childPermission()}
        fallback={
          <Shell>
            <TaskTools summary={props.metadata.summary} />
          </Shell>
        }
      >
        {(request) => (
          <>
            <Show when={childPart()} fallback={<Shell />}>
              {(part) => <ChildCall part={part()} />}
            </Show>
            <PermissionPrompt request={request()} />
          </>
        )}
      </Show>
    </div>
  )
}

function ChildCall(props: { part: Part }): JSX.Element {
  return <RegisteredCard part={props.part} defaultOpen forceOpen={false} />
}

function TaskTools(props: { summary: unknown }): JSX.Element {
  // The list counts as always working: it follows each new child call until the user scrolls up.
  const follower = useAutoScroll({ working: () => true })
  const entries = () => (Array.isArray(props.summary) ? (props.summary as { tool?: string; state?: { title?: string } }[]) : [])
  return (
    <ToolOutput ref={follower.scrollRef} onScroll={follower.handleScroll}>
      <div data-component="task-tools" ref={follower.contentRef}>
        <For each={entries()}>
          {(entry) => {
            const info = () => getToolInfo(text(entry?.tool))
            return (
              <div data-slot="task-tool-item">
                <Icon name={info().icon} size="small" />
                <span data-slot="task-tool-title">{info().title}</span>
                <Show when={text(entry?.state?.title)}>
                  <span data-slot="task-tool-subtitle">{entry.state!.title}</span>
                </Show>
              </div>
            )
          }}
        </For>
      </div>
    </ToolOutput>
  )
}
