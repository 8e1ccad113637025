// The lists above the composer's form: "@" mentions (agents, then files and folders of the
// working directory) and "/" words. The composer owns their filtered lists and hands keys to them.
import { createEffect, For, on, Show, type JSX } from 'solid-js'
import { lastPathSegment, parentPath } from '../../client/paths'
import { Icon } from '../../shell/ui'
import { useFilteredItems } from '../../shell/use_filtered_items'
import { FileIcon } from '../ui/file_icon'
import { agentEntries, AT_VISIBLE, atEntryKey, fileEntries, slashEntries, type AtEntry, type SlashEntry } from './popover_entries'

export interface PopoverSources {
  agents(): readonly { name: string; hidden?: unknown; mode?: unknown }[]
  searchPaths(query: string): Promise<readonly string[]>
  onAtSelect(entry: AtEntry): void
  onSlashSelect(entry: SlashEntry): void
}

export function createComposerPopovers(sources: PopoverSources) {
  const at = useFilteredItems<AtEntry>({
    items: async (filter) => {
      const agents = agentEntries(sources.agents())
      const paths = await sources.searchPaths(filter).catch((error: unknown) => {
        console.error('[Composer] The file search failed:', error)
        return [] as string[]
      })
      return [...agents, ...fileEntries(paths)]
    },
    key: atEntryKey,
    filterKeys: ['display'],
    onSelect: (entry) => sources.onAtSelect(entry),
  })
  const slash = useFilteredItems<SlashEntry>({
    items: [...slashEntries],
    key: (entry) => entry.id,
    filterKeys: ['trigger', 'title', 'description'],
    onSelect: (entry) => sources.onSlashSelect(entry),
  })
  return { at, slash }
}

export type ComposerPopovers = ReturnType<typeof createComposerPopovers>

// The editor keeps focus (and its caret) while a row is clicked.
const keepFocus = (event: MouseEvent) => event.preventDefault()

export function AtPopover(props: { list: ComposerPopovers['at'] }): JSX.Element {
  return (
    <div data-component="composer-popover" data-kind="at">
      <Show when={props.list.flat().length > 0} fallback={<div data-slot="composer-popover-empty">No matching results</div>}>
        <For each={props.list.flat().slice(0, AT_VISIBLE)}>
          {(entry) => (
            <button
              type="button"
              data-slot="composer-popover-row"
              data-active={props.list.active() === atEntryKey(entry) ? 'true' : undefined}
              onMouseDown={keepFocus}
              onMouseEnter={() => props.list.setActive(atEntryKey(entry))}
              onClick={() => props.list.choose()}
            >
              <Show
                when={entry.type === 'file' && entry}
                fallback={
                  <>
                    <Icon name="brain" size="small" data-slot="composer-agent-icon" />
                    <span data-slot="composer-popover-strong">@{entry.type === 'agent' ? entry.name : ''}</span>
                  </>
                }
              >
                {(file) => (
                  <>
                    <FileIcon
                      node={{ path: file().path, type: file().path.endsWith('/') ? 'directory' : 'file' }}
                      data-slot="composer-file-icon"
                    />
                    <span data-slot="composer-popover-path">
                      <span data-slot="composer-popover-weak">{parentPath(file().path)}</span>
                      <Show when={!file().path.endsWith('/')}>
                        <span data-slot="composer-popover-strong">{lastPathSegment(file().path)}</span>
                      </Show>
                    </span>
                  </>
                )}
              </Show>
            </button>
          )}
        </For>
      </Show>
    </div>
  )
}

export function SlashPopover(props: { list: ComposerPopovers['slash']; keybind: (id: string) => string }): JSX.Element {
  let box: HTMLDivElement | undefined
  createEffect(
    on(props.list.active, (active) => {
      requestAnimationFrame(() => {
        const row = box?.querySelector<HTMLElement>(`[data-slash-id="${CSS.escape(active)}"]`)
        row?.scrollIntoView({ block: 'nearest', behavior: 'smooth' })
      })
    }),
  )
  return (
    <div data-component="composer-popover" data-kind="slash" ref={box}>
      <Show when={props.list.flat().length > 0} fallback={<div data-slot="composer-popover-empty">Không tìm thấy lệnh</div>}>
        <For each={props.list.flat()}>
          {(entry) => (
            <button
              type="button"
              data-slot="composer-popover-row"
              data-slash-id={entry.id}
              data-active={props.list.active() === entry.id ? 'true' : undefined}
              onMouseDown={keepFocus}
              onMouseEnter={() => props.list.setActive(entry.id)}
              onClick={() => props.list.choose()}
            >
              <span data-slot="composer-slash-left">
                <span data-slot="composer-popover-strong">/{entry.trigger}</span>
                <span data-slot="composer-popover-weak">{entry.description}</span>
              </span>
              <Show when={props.keybind(entry.id)}>{(keybind) => <span data-slot="composer-slash-keybind">{keybind()}</span>}</Show>
            </button>
          )}
        </For>
      </Show>
    </div>
  )
}
