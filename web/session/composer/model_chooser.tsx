// Opens the model choice from the composer's model button.
import type { JSX } from 'solid-js'
import { useCommand } from '../../shell/command'

export function ModelChooser(props: { children: JSX.Element }): JSX.Element {
  const command = useCommand()
  return <div data-slot="composer-model-chooser" onClick={() => command.trigger('model.choose', 'palette')}>{props.children}</div>
}
