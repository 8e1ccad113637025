import { splitProps, type ComponentProps } from 'solid-js'
import { iconPaths, type IconName } from '../icons/icon_paths'
import { mergeClassList, type ClassProps } from './class_list'

export type IconSize = 'small' | 'normal' | 'large'

export type IconProps = ClassProps &
  Omit<ComponentProps<'svg'>, 'class' | 'classList'> & {
    name: IconName
    size?: IconSize
  }

export function Icon(props: IconProps) {
  const [local, rest] = splitProps(props, ['name', 'size', 'class', 'classList'])
  return (
    <div data-component="icon" data-size={local.size ?? 'normal'}>
      <svg
        data-slot="icon-svg"
        classList={mergeClassList(local)}
        fill="none"
        viewBox="0 0 20 20"
        aria-hidden="true"
        {...rest}
        // An unknown name draws an empty box rather than failing.
        innerHTML={(iconPaths as Record<string, string>)[local.name] ?? ''}
      />
    </div>
  )
}
