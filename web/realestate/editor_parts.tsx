// What the listing and customer editors share: their titled sections, the error line and footer,
// and the submit that keeps the dialog open with the server's message when a save fails.
import { Show, type JSX } from 'solid-js'
import { useDialog } from '../shell/dialog'
import { Button } from '../shell/ui'
import { failureMessage } from '../shell/format_error'

/** What a refused save or deletion says when the failure carries no words of its own. */
export const NO_ANSWER = 'Máy chủ không trả lời được yêu cầu.'

export function EditorSection(props: { title: string; children: JSX.Element }): JSX.Element {
  return (
    <section data-slot="editor-section" class="flex flex-col gap-3 border-t border-border-weak-base pt-3">
      <h3 class="text-12-medium text-text-weak">{props.title}</h3>
      {props.children}
    </section>
  )
}

/**
 * An editor's form: its fields in a body that scrolls on its own, then the error text while there is
 * one and the footer, which stay in view at any window height (the dialog's own height is capped, so
 * a form that scrolled as a whole would be cut off below its fields).
 */
export function EditorForm(props: {
  onSubmit: (event: Event) => void
  error: string
  saving: boolean
  ruled?: boolean
  children: JSX.Element
}): JSX.Element {
  return (
    <form data-slot="editor-form" class="flex max-h-[70vh] min-h-0 flex-1 flex-col gap-3" onSubmit={(event) => props.onSubmit(event)}>
      <div data-slot="editor-body" class="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-1 pb-1">
        {props.children}
      </div>
      <EditorActions error={props.error} saving={props.saving} ruled={props.ruled} />
    </form>
  )
}

/** The error text while there is one, then "Huỷ" and the submit button, which is busy while saving. */
function EditorActions(props: { error: string; saving: boolean; ruled?: boolean }): JSX.Element {
  const dialog = useDialog()
  return (
    <div data-slot="editor-footer" class="flex shrink-0 flex-col gap-3 px-1">
      <Show when={props.error}>
        <p data-slot="editor-error" class="text-14-regular text-icon-critical-active">
          {props.error}
        </p>
      </Show>
      <div class="flex justify-end gap-2" classList={{ 'border-t border-border-weak-base pt-3': !!props.ruled }}>
        <Button type="button" variant="ghost" size="large" onClick={() => dialog.close()}>
          Huỷ
        </Button>
        {/* The caret stays in the field typed into: keys typed before the click that are still on
            their way land there, and the save waits for them. */}
        <Button
          type="submit"
          variant="primary"
          size="large"
          disabled={props.saving}
          onMouseDown={(event: MouseEvent) => event.preventDefault()}
        >
          {props.saving ? 'Đang lưu...' : 'Lưu'}
        </Button>
      </div>
    </div>
  )
}

/**
 * Resolves once keys have stopped arriving: two frames in which none came.
 * WebKit hands the page one key at a time but a click as soon as it comes, so on a busy machine a
 * click on "Lưu" can come before the last keys typed ahead of it.
 */
function typingSettled(): Promise<void> {
  return new Promise((resolve) => {
    let quiet = 0
    // Any key counts: one typed after the click still goes into the dialog's field.
    const onKey = () => {
      quiet = 0
    }
    window.addEventListener('keydown', onKey, true)
    const frame = () => {
      if (++quiet < 2) return void requestAnimationFrame(frame)
      window.removeEventListener('keydown', onKey, true)
      resolve()
    }
    requestAnimationFrame(frame)
  })
}

export interface SaveState {
  saving?: boolean
  error?: string
}

/**
 * The form's submit handler: one save at a time; the dialog closes when `save` resolves, and a
 * rejection becomes the error text while every entry stays as typed.
 */
export function useEditorSubmit(state: () => SaveState, setState: (patch: SaveState) => void, save: () => Promise<unknown>) {
  const dialog = useDialog()
  return async (event: Event) => {
    event.preventDefault()
    if (state().saving) return
    setState({ saving: true, error: '' })
    try {
      await typingSettled()
      await save()
      dialog.close()
    } catch (error) {
      setState({ error: failureMessage(error, NO_ANSWER) })
    } finally {
      setState({ saving: false })
    }
  }
}
