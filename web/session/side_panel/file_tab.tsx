// A file opened as a side-panel tab: its trigger (icon and name, draggable along the bar) and its
// body, which shows an image, an SVG's source with a preview, or the text, with the scroll
// position kept under the tab's id.
import { createSortable } from '@thisbeyond/solid-dnd'
import { createEffect, createMemo, Match, on, Switch, type Accessor, type JSX } from 'solid-js'
import { lastPathSegment } from '../../client/paths'
import { decodeBase64Url, fnv1aHash } from '../../client/text_codecs'
import { IconButton, Tabs, Tooltip } from '../../shell/ui'
import type { TabView } from '../external_views'
import { useFile, type FileState } from '../file'
import { useCodeComponent } from '../renderers'
import { FileIcon } from '../ui'
import { createScrollMemory } from '../ui/scroll_memory'

export type FileTabKind =
  | { kind: 'image'; src: string }
  | { kind: 'svg'; text: string; src: string }
  | { kind: 'text'; text: string }
  | { kind: 'loading' }
  | { kind: 'error'; message: string }
  | { kind: 'none' }

/** What a file tab shows for the file's state. An SVG is only ever drawn as an image, never inlined. */
export function fileTabKind(state: FileState | undefined): FileTabKind {
  const content = state?.content
  if (state?.loaded && content) {
    const text = typeof content.content === 'string' ? content.content : ''
    const mime = content.mimeType ?? ''
    const base64 = content.encoding === 'base64'
    if (base64 && mime.startsWith('image/') && mime !== 'image/svg+xml') return { kind: 'image', src: `data:${mime};base64,${text}` }
    if (mime === 'image/svg+xml') {
      return {
        kind: 'svg',
        text: base64 ? decodedOrEmpty(text) : text,
        src: base64 ? `data:image/svg+xml;base64,${text}` : `data:image/svg+xml;charset=utf-8,${encodeURIComponent(text)}`,
      }
    }
    return { kind: 'text', text }
  }
  if (state?.loading) return { kind: 'loading' }
  if (state?.error) return { kind: 'error', message: state.error }
  return { kind: 'none' }
}

function decodedOrEmpty(base64: string): string {
  try {
    return decodeBase64Url(base64)
  } catch {
    return ''
  }
}

export function FileTabLabel(props: { path: string; active?: boolean }): JSX.Element {
  return (
    <div data-component="file-tab-label" data-active={props.active ? 'true' : 'false'}>
      <FileIcon node={{ path: props.path, type: 'file' }} />
      <span data-slot="file-tab-name">{lastPathSegment(props.path)}</span>
    </div>
  )
}

/** The close button of a closable side-panel tab, shown while the pointer is over it or it is selected. */
export function TabCloseButton(props: { onClose: () => void }): JSX.Element {
  return (
    <Tooltip value="Close tab" placement="bottom">
      <IconButton icon="close" variant="ghost" aria-label="Close tab" onClick={() => props.onClose()} />
    </Tooltip>
  )
}

export function SortableFileTab(props: { tab: string; selected: boolean; onTabClose: (id: string) => void }): JSX.Element {
  const file = useFile()
  const sortable = createSortable(props.tab)
  const path = () => file.pathFromTab(props.tab)
  return (
    <div ref={(element) => sortable(element)} data-slot="file-tab" style={{ opacity: sortable.isActiveDraggable ? 0 : undefined }}>
      <Tabs.Trigger
        value={props.tab}
        closeButton={<TabCloseButton onClose={() => props.onTabClose(props.tab)} />}
        hideCloseButton
        onMiddleClick={() => props.onTabClose(props.tab)}
      >
        {path() !== undefined ? <FileTabLabel path={path()!} active={props.selected} /> : null}
      </Tabs.Trigger>
    </div>
  )
}

export function FileTabView(props: { tab: string; view: Accessor<TabView>; active: Accessor<boolean> }): JSX.Element {
  const file = useFile()
  const Code = useCodeComponent()
  const path = () => file.pathFromTab(props.tab)
  const state = () => {
    const p = path()
    return p === undefined ? undefined : file.get(p)
  }
  const shown = createMemo(() => fileTabKind(state()))
  const text = () => {
    const s = shown()
    return s.kind === 'text' || s.kind === 'svg' ? s.text : ''
  }
  const loaded = () => state()?.loaded === true
  const memory = createScrollMemory(props.view, () => props.tab)
  createEffect(on(loaded, (now) => now && memory.restoreNextFrame(), { defer: true }))
  createEffect(
    on(
      () => file.ready(),
      (ready) => ready && memory.restore(),
      { defer: true },
    ),
  )
  createEffect(on(props.active, (active) => active && loaded() && memory.restore(), { defer: true }))

  const code = () => (
    <Code
      file={{ name: path() ?? '', contents: text(), cacheKey: fnv1aHash(text()) }}
      enableLineSelection
      selectedLines={path() !== undefined ? file.selectedLines(path()!) : undefined}
      onLineSelected={(range) => path() !== undefined && file.setSelectedLines(path()!, range)}
      overflow="scroll"
      class="file-tab-code"
    />
  )

  return (
    <div data-component="file-tab-view" ref={memory.ref} onScroll={memory.onScroll}>
      <Switch>
        <Match when={shown().kind === 'image' && (shown() as { src: string })}>
          {(image) => (
            <div data-slot="file-tab-image">
              <img src={image().src} alt={path() ?? ''} />
            </div>
          )}
        </Match>
        <Match when={shown().kind === 'svg' && (shown() as { src: string })}>
          {(svg) => (
            <div data-slot="file-tab-svg">
              {code()}
              <div data-slot="file-tab-svg-preview">
                <img src={svg().src} alt={path() ?? ''} />
              </div>
            </div>
          )}
        </Match>
        <Match when={shown().kind === 'text'}>
          <div data-slot="file-tab-text">{code()}</div>
        </Match>
        <Match when={shown().kind === 'loading'}>
          <div data-slot="file-tab-message">Loading...</div>
        </Match>
        <Match when={shown().kind === 'error' && (shown() as { message: string })}>
          {(error) => <div data-slot="file-tab-message">{error().message}</div>}
        </Match>
      </Switch>
    </div>
  )
}
