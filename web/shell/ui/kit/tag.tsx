import { splitProps, type ComponentProps } from 'solid-js'
import { mergeClassList, type ClassProps } from './class_list'

export type TagProps = ClassProps &
  Omit<ComponentProps<'span'>, 'class' | 'classList'> & {
    size?: 'normal' | 'large'
    variant?: 'default' | 'highlight'
  }

export function Tag(props: TagProps) {
  const [local, rest] = splitProps(props, ['size', 'variant', 'class', 'classList'])
  return (
    <span
      data-component="tag"
      data-size={local.size ?? 'normal'}
      data-variant={local.variant ?? 'default'}
      classList={mergeClassList(local)}
      {...rest}
    />
  )
}
