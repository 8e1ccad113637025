// A framed box; the error variant frames failures.
import { splitProps, type JSX } from 'solid-js'
import { mergeClassList, type ClassProps } from './class_list'

export type CardProps = ClassProps & { variant?: 'normal' | 'error'; children?: JSX.Element; [attribute: string]: unknown }

export function Card(props: CardProps): JSX.Element {
  const [local, rest] = splitProps(props, ['variant', 'class', 'classList'])
  return <div data-component="card" data-variant={local.variant ?? 'normal'} classList={mergeClassList(local)} {...rest} />
}
