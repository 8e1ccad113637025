// Asks before a listing or customer is deleted and shows the deletion's progress. The dialog is
// busy while its own request runs, whatever its caller's flag says, and a refused deletion says so
// in the dialog instead of passing silently.
import { createSignal, Show, type JSX } from 'solid-js'
import { useDialog } from '../shell/dialog'
import { Dialog } from '../shell/dialog_frame'
import { Button } from '../shell/ui'
import { failureMessage } from '../shell/format_error'
import { NO_ANSWER } from './editor_parts'

export interface ConfirmDeleteDialogProps {
  title: string
  message: string
  onConfirm: () => Promise<unknown>
  loading?: boolean
}

export function ConfirmDeleteDialog(props: ConfirmDeleteDialogProps): JSX.Element {
  const dialog = useDialog()
  const [running, setRunning] = createSignal(false)
  const [error, setError] = createSignal('')
  const busy = () => running() || !!props.loading

  async function confirm() {
    if (busy()) return
    setRunning(true)
    setError('')
    try {
      await props.onConfirm()
    } catch (failure) {
      setError(`Không xoá được: ${failureMessage(failure, NO_ANSWER)}`)
    } finally {
      setRunning(false)
    }
  }

  return (
    <Dialog title={props.title}>
      <div data-component="confirm-delete" class="flex flex-col gap-4 px-4 pb-4">
        <p class="text-14-regular text-text-weak">{props.message}</p>
        <Show when={error()}>
          <p data-slot="confirm-delete-error" class="text-14-regular text-icon-critical-base">
            {error()}
          </p>
        </Show>
        <div class="flex justify-end gap-2">
          <Button variant="ghost" size="large" onClick={() => dialog.close()}>
            Huỷ
          </Button>
          <Button
            variant="primary"
            size="large"
            data-slot="confirm-delete-button"
            class="!bg-icon-critical-base hover:!bg-icon-critical-base/85"
            disabled={busy()}
            onClick={() => void confirm()}
          >
            {busy() ? 'Đang xoá...' : 'Xoá'}
          </Button>
        </div>
      </div>
    </Dialog>
  )
}
