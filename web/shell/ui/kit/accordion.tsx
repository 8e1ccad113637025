// The accordion of the changed-files lists: the headless accordion with fixed slots, so the style
// rules always find an item, header, trigger and content whatever the caller passes.
import { Accordion as Kobalte } from '@kobalte/core/accordion'
import { splitProps, type JSX } from 'solid-js'
import { mergeClassList, type ClassProps } from './class_list'

type Rest = { children?: JSX.Element; [other: string]: unknown }

function AccordionRoot(props: ClassProps & Rest): JSX.Element {
  const [local, rest] = splitProps(props, ['class', 'classList'])
  return <Kobalte {...rest} data-component="accordion" classList={mergeClassList(local)} />
}

function Item(props: ClassProps & Rest & { value: string }): JSX.Element {
  const [local, rest] = splitProps(props, ['class', 'classList'])
  return <Kobalte.Item {...rest} data-slot="accordion-item" classList={mergeClassList(local)} />
}

function Header(props: ClassProps & Rest): JSX.Element {
  const [local, rest] = splitProps(props, ['class', 'classList'])
  return <Kobalte.Header {...rest} data-slot="accordion-header" classList={mergeClassList(local)} />
}

function Trigger(props: ClassProps & Rest): JSX.Element {
  const [local, rest] = splitProps(props, ['class', 'classList'])
  return <Kobalte.Trigger {...rest} data-slot="accordion-trigger" classList={mergeClassList(local)} />
}

function Content(props: ClassProps & Rest): JSX.Element {
  const [local, rest] = splitProps(props, ['class', 'classList'])
  return <Kobalte.Content {...rest} data-slot="accordion-content" classList={mergeClassList(local)} />
}

export const Accordion = Object.assign(AccordionRoot, { Item, Header, Trigger, Content })

/** An accordion header that stays in view while its item's content scrolls past. */
export function StickyAccordionHeader(props: ClassProps & { children?: JSX.Element }): JSX.Element {
  return <Header {...props} data-component="sticky-accordion-header" />
}
