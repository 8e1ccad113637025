// Cards of the tools that read and search: read, list, glob, grep, webfetch, and the shell.
import type { JSX } from 'solid-js'
import { lastPathSegment } from '../../client/paths'
import { Icon } from '../../shell/ui'
import { useData } from '../data'
import { Markdown } from '../markdown'
import { codeFence } from './code_fence'
import { MarkdownOutput, ToolCard, ToolOutput } from './tool_card'
import { relativeDirectory, text } from './tool_info'
import type { ToolRenderProps } from './tool_registry'

/** What every card hands on to its shell unchanged. */
export const passThrough = (props: ToolRenderProps) => ({
  get tool() {
    return props.tool
  },
  get status() {
    return props.status
  },
  get defaultOpen() {
    return props.defaultOpen
  },
  get forceOpen() {
    return props.forceOpen
  },
})

const nonEmpty = (label: string, value: unknown) =>
  value !== undefined && value !== null && value !== '' && value !== 0 ? [`${label}=${value}`] : []

export function ReadCard(props: ToolRenderProps): JSX.Element {
  return (
    <ToolCard
      {...passThrough(props)}
      icon="glasses"
      trigger={{
        title: 'Read',
        subtitle: lastPathSegment(text(props.input.filePath)),
        args: [...nonEmpty('offset', props.input.offset), ...nonEmpty('limit', props.input.limit)],
      }}
    />
  )
}

function directoryOf(props: ToolRenderProps, directory: string) {
  return relativeDirectory(text(props.input.path) || '/', directory)
}

export function ListCard(props: ToolRenderProps): JSX.Element {
  const data = useData()
  return (
    <ToolCard {...passThrough(props)} icon="bullet-list" trigger={{ title: 'List', subtitle: directoryOf(props, data.directory) }}>
      <MarkdownOutput text={props.output} />
    </ToolCard>
  )
}

export function GlobCard(props: ToolRenderProps): JSX.Element {
  const data = useData()
  return (
    <ToolCard
      {...passThrough(props)}
      icon="magnifying-glass-menu"
      trigger={{ title: 'Glob', subtitle: directoryOf(props, data.directory), args: nonEmpty('pattern', text(props.input.pattern)) }}
    >
      <MarkdownOutput text={props.output} />
    </ToolCard>
  )
}

export function GrepCard(props: ToolRenderProps): JSX.Element {
  const data = useData()
  return (
    <ToolCard
      {...passThrough(props)}
      icon="magnifying-glass-menu"
      trigger={{
        title: 'Grep',
        subtitle: directoryOf(props, data.directory),
        args: [...nonEmpty('pattern', text(props.input.pattern)), ...nonEmpty('include', text(props.input.include))],
      }}
    >
      <MarkdownOutput text={props.output} />
    </ToolCard>
  )
}

export function WebfetchCard(props: ToolRenderProps): JSX.Element {
  return (
    <ToolCard
      {...passThrough(props)}
      icon="window-cursor"
      trigger={{
        title: 'Webfetch',
        subtitle: text(props.input.url),
        args: nonEmpty('format', text(props.input.format)),
        // Only a marker: the card never opens or loads the address by itself.
        action: (
          <div data-component="tool-action">
            <Icon name="square-arrow-top-right" size="small" />
          </div>
        ),
      }}
    >
      <MarkdownOutput text={props.output} />
    </ToolCard>
  )
}

export function BashCard(props: ToolRenderProps): JSX.Element {
  const command = () => text(props.input.command) || text(props.metadata.command)
  const block = () => codeFence('command', `$ ${command()}${props.output ? `\n\n${props.output}` : ''}`)
  return (
    <ToolCard {...passThrough(props)} icon="console" trigger={{ title: 'Shell', subtitle: text(props.input.description) }}>
      <ToolOutput>
        <Markdown text={block()} />
      </ToolOutput>
    </ToolCard>
  )
}
