import { Button as KobalteButton } from '@kobalte/core/button'
import { Show, splitProps, type ComponentProps, type JSX, type ValidComponent } from 'solid-js'
import type { IconName } from '../icons/icon_paths'
import { mergeClassList, type ClassProps } from './class_list'
import { Icon } from './icon'

export type ButtonProps = ClassProps &
  Omit<ComponentProps<'button'>, 'class' | 'classList'> & {
    variant?: 'primary' | 'secondary' | 'ghost'
    size?: 'small' | 'normal' | 'large'
    icon?: IconName
    as?: ValidComponent
    children?: JSX.Element
    [data: `data-${string}`]: unknown
  }

export function Button(props: ButtonProps) {
  const [local, rest] = splitProps(props, ['variant', 'size', 'icon', 'class', 'classList', 'children'])
  return (
    <KobalteButton
      data-component="button"
      data-variant={local.variant ?? 'secondary'}
      data-size={local.size ?? 'normal'}
      data-icon={local.icon}
      classList={mergeClassList(local)}
      {...(rest as object)}
    >
      <Show when={local.icon}>{(name) => <Icon name={name()} size="small" />}</Show>
      {local.children}
    </KobalteButton>
  )
}
