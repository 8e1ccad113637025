// The app's collapsible: the headless one with the slots the tool cards are styled by.
import { Collapsible as Kobalte } from '@kobalte/core/collapsible'
import { splitProps, type JSX } from 'solid-js'
import { mergeClassList, type ClassProps } from './class_list'
import { Icon } from './icon'

export type CollapsibleProps = ClassProps & {
  open?: boolean
  onOpenChange?: (open: boolean) => void
  children?: JSX.Element
}

function CollapsibleRoot(props: CollapsibleProps): JSX.Element {
  const [local, rest] = splitProps(props, ['class', 'classList'])
  return <Kobalte data-component="collapsible" data-variant="normal" classList={mergeClassList(local)} {...rest} />
}

function Trigger(props: ClassProps & { children?: JSX.Element; [other: string]: unknown }): JSX.Element {
  const [local, rest] = splitProps(props, ['class', 'classList'])
  return <Kobalte.Trigger data-slot="collapsible-trigger" classList={mergeClassList(local)} {...rest} />
}

function Content(props: ClassProps & { children?: JSX.Element; [other: string]: unknown }): JSX.Element {
  const [local, rest] = splitProps(props, ['class', 'classList'])
  return <Kobalte.Content data-slot="collapsible-content" classList={mergeClassList(local)} {...rest} />
}

function Arrow(props: { [attribute: string]: unknown }): JSX.Element {
  return (
    <div data-slot="collapsible-arrow" {...props}>
      <Icon name="chevron-grabber-vertical" size="small" />
    </div>
  )
}

export const Collapsible = Object.assign(CollapsibleRoot, { Trigger, Content, Arrow })
