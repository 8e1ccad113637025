// The small file-type icon beside a path: one symbol of the static sprite, chosen from the path alone.
import { splitProps, type JSX } from 'solid-js'
import { mergeClassList, type ClassProps } from '../../shell/ui'
import { resolveFileIcon } from './file_icon_table'

export const FILE_ICON_SPRITE = '/assets/sprite-Cw-OOOIB.svg'

export type FileIconProps = ClassProps & {
  node: { path: string; type: 'file' | 'directory' }
  [attribute: string]: unknown
}

export function FileIcon(props: FileIconProps): JSX.Element {
  const [local, rest] = splitProps(props, ['node', 'class', 'classList'])
  return (
    <svg data-component="file-icon" classList={mergeClassList(local)} aria-hidden="true" {...rest}>
      <use href={`${FILE_ICON_SPRITE}#${resolveFileIcon(local.node.path)}`} />
    </svg>
  )
}
