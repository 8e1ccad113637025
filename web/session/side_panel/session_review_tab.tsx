// The review tab: the session's changes with their scroll position kept under the panel "review".
import type { Accessor, JSX } from 'solid-js'
import type { FileDiff } from '../../client/types'
import type { DiffStyle, Layout } from '../../shell/layout'
import { SessionReview } from '../review/session_review'
import { createScrollMemory } from '../ui/scroll_memory'

export interface SessionReviewTabProps {
  diffs: Accessor<readonly FileDiff[]>
  view: Accessor<ReturnType<Layout['view']>>
  diffStyle: DiffStyle
  onDiffStyleChange?: (style: DiffStyle) => void
  onViewFile: (path: string) => void
  classes?: { root?: string; header?: string; container?: string }
}

export function SessionReviewTab(props: SessionReviewTabProps): JSX.Element {
  const memory = createScrollMemory(
    props.view,
    () => 'review',
    () => props.diffs().length,
  )
  return (
    <SessionReview
      diffs={props.diffs()}
      diffStyle={props.diffStyle}
      onDiffStyleChange={props.onDiffStyleChange}
      onViewFile={props.onViewFile}
      open={props.view().review.open()}
      onOpenChange={(open) => props.view().review.setOpen(open)}
      classes={{
        root: props.classes?.root ?? 'session-review-tab-root',
        header: props.classes?.header ?? 'session-review-tab-side',
        container: props.classes?.container ?? 'session-review-tab-side',
      }}
      scrollRef={memory.ref}
      onScroll={memory.onScroll}
    />
  )
}
