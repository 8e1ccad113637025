// What the listing and customer detail panels share: the sheet at the window's right edge, its
// header row (what is shown on the left, "Sửa", "Xoá" and the close cross on the right), the titled
// sections of the body and the notes section.
import { Show, type JSX } from 'solid-js'
import { Portal } from 'solid-js/web'
import { Button, IconButton } from '../shell/ui'

/** The width of the detail sheet along the window's right edge. */
export const DETAIL_SHEET_WIDTH = 420

/**
 * The one layer every detail sheet is drawn in, right after the page's root. Dialogs and their popups
 * are added at the end of the document when they open, so at the same stacking level they lie above
 * a sheet, whichever of the two was drawn first.
 */
function sheetLayer(): HTMLElement {
  const found = document.querySelector<HTMLElement>('[data-component="detail-sheet-layer"]')
  if (found) return found
  const layer = document.createElement('div')
  layer.dataset.component = 'detail-sheet-layer'
  const root = document.getElementById('root')
  if (root?.parentElement === document.body) root.after(layer)
  else document.body.append(layer)
  return layer
}

/** The sheet: 420 px wide along the window's right edge, above the page (level 40 or 50), below the dialogs it opens. */
export function DetailSheet(props: {
  component: string
  level: 40 | 50
  header: JSX.Element
  onEdit: () => void
  onDelete: () => void
  onClose: () => void
  children: JSX.Element
}): JSX.Element {
  return (
    // Laid outside the tab that owns it: a tab's layer (the explore map's) is a stacking context of
    // its own, under the side panel's tab bar.
    <Portal mount={sheetLayer()}>
      <aside
        data-component={props.component}
        style={{ width: `${DETAIL_SHEET_WIDTH}px` }}
        class="fixed right-0 top-0 flex h-full flex-col border-l border-border-weak-base bg-background-base shadow-lg"
        classList={{ 'z-40': props.level === 40, 'z-50': props.level === 50 }}
      >
        <DetailPanelHeader onEdit={props.onEdit} onDelete={props.onDelete} onClose={props.onClose}>
          {props.header}
        </DetailPanelHeader>
        {props.children}
      </aside>
    </Portal>
  )
}

function DetailPanelHeader(props: { children: JSX.Element; onEdit: () => void; onDelete: () => void; onClose: () => void }): JSX.Element {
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

/** "Ghi chú" with the text, its line breaks kept, when there is one. */
export function NotesSection(props: { notes: string }): JSX.Element {
  return (
    <Show when={props.notes}>
      <DetailSection title="Ghi chú">
        <p data-slot="detail-notes" class="whitespace-pre-wrap text-12-regular text-text-base">
          {props.notes}
        </p>
      </DetailSection>
    </Show>
  )
}
