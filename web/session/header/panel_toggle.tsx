// The header's side-panel toggle. Its icon follows the panel's side and the pointer: at rest, over
// the button, pressed.
import { createSignal, For, type JSX } from 'solid-js'
import { Button, Icon, type IconName } from '../../shell/ui'

/** The toggle's icons: the side the panel is on, and how far the pointer has gone (at rest, over it, pressed). */
const PANEL_ICONS: readonly IconName[] = [
  'layout-left',
  'layout-left-partial',
  'layout-left-full',
  'layout-right',
  'layout-right-partial',
  'layout-right-full',
]

export function PanelToggle(props: { open: boolean; onToggle: () => void }): JSX.Element {
  const [hovered, setHovered] = createSignal(false)
  const [pressed, setPressed] = createSignal(false)
  const icon = (): IconName => {
    const side = props.open ? 'right' : 'left'
    if (pressed()) return `layout-${side}-full`
    if (hovered()) return `layout-${side}-partial`
    return `layout-${side}`
  }
  // Every icon stays in the document and only the shown one changes: a press whose element is taken
  // out of the document (an icon swapped as the pointer goes down) gets no click from WebKit.
  return (
    <Button
      variant="ghost"
      data-slot="session-header-panel-toggle"
      aria-label="Toggle sidebar"
      aria-pressed={props.open}
      onPointerEnter={() => setHovered(true)}
      onPointerLeave={() => (setHovered(false), setPressed(false))}
      onPointerDown={() => setPressed(true)}
      onPointerUp={() => setPressed(false)}
      onClick={() => props.onToggle()}
    >
      <For each={PANEL_ICONS}>
        {(name) => (
          <span data-slot="session-header-panel-icon" data-icon={name} data-shown={icon() === name ? '' : undefined}>
            <Icon name={name} size="small" />
          </span>
        )}
      </For>
    </Button>
  )
}
