import { Tooltip as KobalteTooltip } from '@kobalte/core/tooltip'
import { children as resolveChildren, createSignal, onCleanup, onMount, Show, splitProps, type JSX } from 'solid-js'

type Placement = 'top' | 'bottom' | 'left' | 'right' | `${'top' | 'bottom' | 'left' | 'right'}-${'start' | 'end'}`

export type TooltipProps = {
  value: JSX.Element
  children?: JSX.Element
  placement?: Placement
  gutter?: number
  inactive?: boolean
  class?: string
  openDelay?: number
  closeDelay?: number
  [other: string]: unknown
}

export function Tooltip(props: TooltipProps) {
  return (
    <Show when={!props.inactive} fallback={props.children}>
      <ActiveTooltip {...props} />
    </Show>
  )
}

function ActiveTooltip(props: TooltipProps) {
  const [local, rest] = splitProps(props, ['value', 'children', 'placement', 'gutter', 'inactive', 'class'])
  const [open, setOpen] = createSignal(false)
  const resolved = resolveChildren(() => local.children)
  // A press on the trigger closes the tooltip, and one still waiting out its hover delay must not open
  // after it: it would cover what the press opened (a popover, a menu) and take its Escape. It may
  // open again once the pointer has left the trigger.
  let pressed = false

  // Keyboard focus opens at once, without the hover delay, and blur closes.
  onMount(() => {
    const items = resolved.toArray().filter((c): c is HTMLElement => c instanceof HTMLElement)
    const show = () => setOpen(true)
    const hide = () => setOpen(false)
    for (const el of items) {
      el.addEventListener('focus', show)
      el.addEventListener('blur', hide)
    }
    onCleanup(() => {
      for (const el of items) {
        el.removeEventListener('focus', show)
        el.removeEventListener('blur', hide)
      }
    })
  })

  return (
    <KobalteTooltip
      open={open()}
      onOpenChange={(next: boolean) => setOpen(next && !pressed)}
      placement={local.placement}
      gutter={local.gutter ?? 4}
      // The content mounts only while shown: a hidden one would still count as the top layer and
      // swallow the Escape meant for a dialog opened before it mounted.
      {...(rest as object)}
    >
      <KobalteTooltip.Trigger
        as="div"
        data-component="tooltip-trigger"
        class={local.class}
        onPointerDown={() => (pressed = true)}
        onPointerLeave={() => (pressed = false)}
      >
        {resolved()}
      </KobalteTooltip.Trigger>
      <KobalteTooltip.Portal>
        <KobalteTooltip.Content data-component="tooltip">{local.value}</KobalteTooltip.Content>
      </KobalteTooltip.Portal>
    </KobalteTooltip>
  )
}

export type KeybindTooltipProps = Omit<TooltipProps, 'value'> & { title: string; keybind: string }

export function KeybindTooltip(props: KeybindTooltipProps) {
  const [local, rest] = splitProps(props, ['title', 'keybind'])
  return (
    <Tooltip
      {...rest}
      value={
        <div data-slot="tooltip-keybind">
          <span>{local.title}</span>
          <span data-slot="tooltip-keybind-key">{local.keybind}</span>
        </div>
      }
    />
  )
}
