// A change's added and deleted line counts, as numbers or as five coloured bars.
import { For, Show, type JSX } from 'solid-js'
import { allocateBars, totalChanges, type ChangeCounts } from './diff_bars'

export interface DiffChangesProps {
  changes: ChangeCounts | readonly ChangeCounts[] | undefined
  variant?: 'default' | 'bars'
}

const BAR_FILLS = {
  added: 'var(--icon-diff-add-base)',
  deleted: 'var(--icon-diff-delete-base)',
  neutral: 'var(--icon-weak-base)',
}

export function DiffChanges(props: DiffChangesProps): JSX.Element {
  const counts = () => totalChanges(props.changes)
  const fills = () => {
    const { additions, deletions } = counts()
    const bars = allocateBars(additions, deletions)
    return [
      ...Array<string>(bars.added).fill(BAR_FILLS.added),
      ...Array<string>(bars.deleted).fill(BAR_FILLS.deleted),
      ...Array<string>(bars.neutral).fill(BAR_FILLS.neutral),
    ]
  }
  return (
    <Show
      when={props.variant === 'bars'}
      fallback={
        <Show when={counts().additions + counts().deletions > 0}>
          <div data-component="diff-changes" data-variant="default">
            <span data-slot="diff-changes-additions">+{counts().additions}</span>
            <span data-slot="diff-changes-deletions">-{counts().deletions}</span>
          </div>
        </Show>
      }
    >
      <div data-component="diff-changes" data-variant="bars">
        <svg viewBox="0 0 18 12" fill="none" aria-hidden="true">
          <For each={fills()}>{(fill, index) => <rect x={index() * 4} y="0" width="2" height="12" rx="1" fill={fill} />}</For>
        </svg>
      </div>
    </Show>
  )
}
