// The files a session changed, one row per file with its change counts and, while open, its diff.
import { createSignal, For, Show, type JSX } from 'solid-js'
import { Dynamic } from 'solid-js/web'
import { lastPathSegment, parentPath } from '../../client/paths'
import type { FileDiff } from '../../client/types'
import type { DiffStyle } from '../../shell/layout'
import { Accordion, Button, Icon, RadioGroup, StickyAccordionHeader } from '../../shell/ui'
import { useDiffComponent } from '../renderers'
import { DiffChanges, FileIcon } from '../ui'
import './session_review.css'

export interface SessionReviewProps {
  diffs: readonly FileDiff[]
  open?: string[]
  onOpenChange?: (open: string[]) => void
  diffStyle?: DiffStyle
  split?: boolean
  onDiffStyleChange?: (style: DiffStyle) => void
  actions?: JSX.Element
  onViewFile?: (file: string) => void
  scrollRef?: (element: HTMLDivElement) => void
  onScroll?: (event: Event) => void
  class?: string
  classList?: Record<string, boolean | undefined>
  classes?: { root?: string; header?: string; container?: string }
}

/** Small change sets open whole; a large one starts closed, so it does not build every diff at once. */
export const OPEN_ALL_LIMIT = 10

const contentsOf = (value: unknown) => (typeof value === 'string' ? value : '')

export function SessionReview(props: SessionReviewProps): JSX.Element {
  const Diff = useDiffComponent()
  const initial = props.diffs.length <= OPEN_ALL_LIMIT ? props.diffs.map((diff) => diff.file) : []
  const [ownOpen, setOwnOpen] = createSignal<string[]>(initial)
  const open = () => props.open ?? ownOpen()
  const setOpen = (list: string[]) => {
    props.onOpenChange?.(list)
    if (props.open === undefined) setOwnOpen(list)
  }
  const diffStyle = (): DiffStyle => props.diffStyle ?? (props.split ? 'split' : 'unified')

  return (
    <div
      data-component="session-review"
      class={[props.class, props.classes?.root].filter(Boolean).join(' ') || undefined}
      classList={props.classList}
      ref={props.scrollRef}
      onScroll={props.onScroll}
    >
      <div data-slot="session-review-header" class={props.classes?.header}>
        <div data-slot="session-review-title">Session changes</div>
        <div data-slot="session-review-actions">
          <Show when={props.onDiffStyleChange}>
            {(change) => (
              <RadioGroup
                options={['unified', 'split'] as DiffStyle[]}
                current={diffStyle()}
                label={(style: DiffStyle) => (style === 'unified' ? 'Unified' : 'Split')}
                onSelect={(style: DiffStyle | undefined) => style && change()(style)}
              />
            )}
          </Show>
          <Button
            size="normal"
            icon="chevron-grabber-vertical"
            onClick={() => setOpen(open().length > 0 ? [] : props.diffs.map((diff) => diff.file))}
          >
            {open().length > 0 ? 'Collapse all' : 'Expand all'}
          </Button>
          {props.actions}
        </div>
      </div>
      <div data-slot="session-review-container" class={props.classes?.container}>
        <Accordion multiple value={open()} onChange={setOpen}>
          <For each={props.diffs}>
            {(diff) => (
              <Accordion.Item value={diff.file}>
                <StickyAccordionHeader>
                  <Accordion.Trigger>
                    <div data-slot="session-review-trigger-content">
                      <div data-slot="session-review-file-info">
                        <FileIcon node={{ path: diff.file, type: 'file' }} />
                        <div data-slot="session-review-file-name-container">
                          <Show when={diff.file.includes('/')}>
                            <span data-slot="session-review-directory">{`${parentPath(diff.file)}\u200e`}</span>
                          </Show>
                          <span data-slot="session-review-filename">{lastPathSegment(diff.file)}</span>
                          <Show when={props.onViewFile}>
                            {(view) => (
                              <button
                                type="button"
                                data-slot="session-review-view-button"
                                aria-label="View file"
                                onClick={(event) => {
                                  // The row stays as it was: this opens the file, it does not toggle the diff.
                                  event.stopPropagation()
                                  view()(diff.file)
                                }}
                              >
                                <Icon name="eye" size="small" />
                              </button>
                            )}
                          </Show>
                        </div>
                      </div>
                      <div data-slot="session-review-trigger-actions">
                        <DiffChanges changes={diff} />
                        <Icon name="chevron-grabber-vertical" size="small" />
                      </div>
                    </div>
                  </Accordion.Trigger>
                </StickyAccordionHeader>
                <Accordion.Content>
                  <Dynamic
                    component={Diff}
                    diffStyle={diffStyle()}
                    before={{ name: diff.file, contents: contentsOf(diff.before) }}
                    after={{ name: diff.file, contents: contentsOf(diff.after) }}
                  />
                </Accordion.Content>
              </Accordion.Item>
            )}
          </For>
        </Accordion>
      </div>
    </div>
  )
}
