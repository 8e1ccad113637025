import { splitProps, type ComponentProps } from 'solid-js'
import spriteUrl from '../../../static/provider-icons.svg?url'
import { mergeClassList, type ClassProps } from './class_list'

export type ProviderIconProps = ClassProps & Omit<ComponentProps<'svg'>, 'class' | 'classList'> & { id: string }

/** No fallback of its own: an id the sprite lacks draws an empty box. */
export function ProviderIcon(props: ProviderIconProps) {
  const [local, rest] = splitProps(props, ['id', 'class', 'classList'])
  return (
    <svg data-component="provider-icon" classList={mergeClassList(local)} aria-hidden="true" {...rest}>
      <use href={`${spriteUrl}#${local.id}`} />
    </svg>
  )
}
