// What the listing and customer detail panels share: the header row (what is shown on the left,
// "Sửa", "Xoá" and the close cross on the right) and the titled sections of the body.
import type { JSX } from 'solid-js'
import { Button, IconButton } from '../shell/ui'

export function DetailPanelHeader(props: {
  children: JSX.Element
  onEdit: () => void
  onDelete: () => void
  onClose: () => void
}): JSX.Element {
  return (
    <header class="flex items-start justify-between gap-3 border-b border-border-weak-base px-4 py-3">
      <div class="min-w-0">{props.children}</div>
      <div class="flex shrink-0 items-center gap-1">
        <Button size="small" variant="ghost" data-slot="detail-edit" onClick={() => props.onEdit()}>
          Sửa
        </Button>
        <Button
          size="small"
          variant="ghost"
          data-slot="detail-delete"
          class="!text-icon-critical-active hover:!bg-icon-critical-base/10"
          onClick={() => props.onDelete()}
        >
          Xoá
        </Button>
        <IconButton icon="close" variant="ghost" aria-label="Đóng" data-slot="detail-close" onClick={() => props.onClose()} />
      </div>
    </header>
  )
}

export function DetailSection(props: { title: string; children: JSX.Element }): JSX.Element {
  return (
    <section data-slot="detail-section" class="flex flex-col gap-2 border-t border-border-weak-base pt-3">
      <h3 class="text-12-medium text-text-strong">{props.title}</h3>
      {props.children}
    </section>
  )
}
