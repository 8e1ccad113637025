// The composer's model button: the model list in a popover above it once a paid provider is connected,
// otherwise the dialog of free models and providers to connect.
import { Show, type JSX } from 'solid-js'
import { useProviderCatalog } from '../../client/contexts'
import { useDialog } from '../../shell/dialog'
import { FreeModelsDialog, ModelSelectorPopover } from '../dialogs/model_dialogs'

export function ModelChooser(props: { children: JSX.Element }): JSX.Element {
  const catalog = useProviderCatalog()
  const dialog = useDialog()
  return (
    <Show
      when={catalog().paid.length > 0}
      fallback={
        <div data-slot="composer-model-chooser" onClick={() => dialog.show(() => <FreeModelsDialog />)}>
          {props.children}
        </div>
      }
    >
      <ModelSelectorPopover>{props.children}</ModelSelectorPopover>
    </Show>
  )
}
