// Cards of the tools that change files: the edit with its diff, the write with the new contents,
// each with the file's errors under it.
import { Show, type JSX } from 'solid-js'
import { Dynamic } from 'solid-js/web'
import { lastPathSegment } from '../../client/paths'
import { fnv1aHash } from '../../client/text_codecs'
import { useData } from '../data'
import { Diagnostics } from '../parts/diagnostics'
import { errorDiagnostics } from '../parts/part_text'
import { useCodeComponent, useDiffComponent } from '../renderers'
import { DiffChanges } from '../ui'
import { passThrough } from './search_cards'
import { ToolCard } from './tool_card'
import { relativeDirectory, text } from './tool_info'
import type { ToolRenderProps } from './tool_registry'

function FileTrigger(props: { component: string; title: string; filePath: string; actions?: JSX.Element }): JSX.Element {
  const data = useData()
  return (
    <div data-component={props.component}>
      <div data-slot="message-part-title-area">
        <div data-slot="message-part-title">{props.title}</div>
        <div data-slot="message-part-path">
          <Show when={props.filePath.includes('/')}>
            <span data-slot="message-part-directory">{relativeDirectory(props.filePath, data.directory)}</span>
          </Show>
          <span data-slot="message-part-filename">{lastPathSegment(props.filePath)}</span>
        </div>
      </div>
      <div data-slot="message-part-actions">{props.actions}</div>
    </div>
  )
}

export function EditCard(props: ToolRenderProps): JSX.Element {
  const Diff = useDiffComponent()
  const filePath = () => text(props.input.filePath)
  const filediff = () =>
    props.metadata.filediff as
      { file?: string; path?: string; before?: string; after?: string; additions?: number; deletions?: number } | undefined
  const name = () => filediff()?.file ?? filePath()
  return (
    <ToolCard
      {...passThrough(props)}
      icon="code-lines"
      trigger={
        <FileTrigger
          component="edit-trigger"
          title="Edit"
          filePath={filePath()}
          actions={<Show when={filediff()}>{(diff) => <DiffChanges changes={diff()} />}</Show>}
        />
      }
    >
      <Show when={text(filediff()?.path) || filePath()}>
        <div data-component="edit-content">
          <Dynamic
            component={Diff}
            before={{ name: name(), contents: filediff()?.before ?? text(props.input.oldString) }}
            after={{ name: name(), contents: filediff()?.after ?? text(props.input.newString) }}
          />
        </div>
      </Show>
      <Diagnostics diagnostics={errorDiagnostics(props.metadata.diagnostics, filePath())} />
    </ToolCard>
  )
}

export function WriteCard(props: ToolRenderProps): JSX.Element {
  const Code = useCodeComponent()
  const filePath = () => text(props.input.filePath)
  const content = () => text(props.input.content)
  return (
    <ToolCard
      {...passThrough(props)}
      icon="code-lines"
      trigger={<FileTrigger component="write-trigger" title="Write" filePath={filePath()} />}
    >
      <Show when={content()}>
        <div data-component="write-content">
          <Dynamic component={Code} file={{ name: filePath(), contents: content(), cacheKey: fnv1aHash(content()) }} overflow="scroll" />
        </div>
      </Show>
      <Diagnostics diagnostics={errorDiagnostics(props.metadata.diagnostics, filePath())} />
    </ToolCard>
  )
}
