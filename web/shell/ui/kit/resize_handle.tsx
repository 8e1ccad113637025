import { splitProps, type ComponentProps } from 'solid-js'
import { mergeClassList, type ClassProps } from './class_list'
import { clampSize, rawSize, shouldCollapse, type ResizeDirection } from './resize_drag'

export type ResizeHandleProps = ClassProps &
  Omit<ComponentProps<'div'>, 'class' | 'classList' | 'onResize'> & {
    direction: ResizeDirection
    size: number
    min: number
    max: number
    onResize: (size: number) => void
    onCollapse?: () => void
    collapseThreshold?: number
  }

export function ResizeHandle(props: ResizeHandleProps) {
  const [local, rest] = splitProps(props, [
    'direction',
    'size',
    'min',
    'max',
    'onResize',
    'onCollapse',
    'collapseThreshold',
    'class',
    'classList',
  ])

  function onMouseDown(event: MouseEvent) {
    event.preventDefault()
    const coordinate = (e: MouseEvent) => (local.direction === 'horizontal' ? e.clientX : e.clientY)
    const start = coordinate(event)
    const startSize = local.size
    let raw = startSize
    const body = document.body.style
    body.userSelect = 'none'
    body.overflow = 'hidden'

    const onMove = (e: MouseEvent) => {
      raw = rawSize(local.direction, startSize, start, coordinate(e))
      // Limits are read on every move: they may follow the window while the drag runs.
      local.onResize(clampSize(raw, local.min, local.max))
    }
    const onUp = () => {
      body.userSelect = ''
      body.overflow = ''
      document.removeEventListener('mousemove', onMove)
      document.removeEventListener('mouseup', onUp)
      if (local.onCollapse && shouldCollapse(raw, local.collapseThreshold)) local.onCollapse()
    }
    document.addEventListener('mousemove', onMove)
    document.addEventListener('mouseup', onUp)
  }

  return (
    <div
      data-component="resize-handle"
      data-direction={local.direction}
      classList={mergeClassList(local)}
      {...rest}
      onMouseDown={onMouseDown}
    />
  )
}
