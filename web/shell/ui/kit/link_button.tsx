import { splitProps, type ComponentProps } from 'solid-js'
import { useLinkOpener } from './link_opener'

export type LinkButtonProps = Omit<ComponentProps<'button'>, 'onClick'> & { href: string }

export function LinkButton(props: LinkButtonProps) {
  const [local, rest] = splitProps(props, ['href', 'children'])
  const openLink = useLinkOpener()
  return (
    <button type="button" class="text-text-strong underline" {...rest} onClick={() => openLink(local.href)}>
      {local.children}
    </button>
  )
}
