import { Button as KobalteButton } from '@kobalte/core/button'
import { splitProps, type ComponentProps, type ValidComponent } from 'solid-js'
import type { IconName } from '../icons/icon_paths'
import { mergeClassList, type ClassProps } from './class_list'
import { Icon, type IconSize } from './icon'

export type IconButtonProps = ClassProps &
  Omit<ComponentProps<'button'>, 'class' | 'classList'> & {
    icon: IconName
    variant?: 'primary' | 'secondary' | 'ghost'
    size?: 'normal' | 'large'
    iconSize?: IconSize
    as?: ValidComponent
    href?: string
    [data: `data-${string}`]: unknown
  }

export function IconButton(props: IconButtonProps) {
  const [local, rest] = splitProps(props, ['icon', 'variant', 'size', 'iconSize', 'class', 'classList'])
  const size = () => local.size ?? 'normal'
  return (
    <KobalteButton
      data-component="icon-button"
      data-size={size()}
      data-variant={local.variant ?? 'secondary'}
      classList={mergeClassList(local)}
      {...(rest as object)}
    >
      <Icon name={local.icon} size={local.iconSize ?? (size() === 'large' ? 'normal' : 'small')} />
    </KobalteButton>
  )
}
