import { pluginInvoke, weftGlobal } from './invoke'

export interface WeftEvent<T> {
  event: string
  id: number
  payload: T
}

export type UnlistenFn = () => void

// The framework's window events for file drags over "main".
export const DRAG_ENTER = 'weft://drag-enter'
export const DRAG_OVER = 'weft://drag-over'
export const DRAG_DROP = 'weft://drag-drop'
export const DRAG_LEAVE = 'weft://drag-leave'

export interface DragDropPayload {
  paths: string[]
  position: { x: number; y: number }
}

export async function listen<T>(event: string, handler: (event: WeftEvent<T>) => void): Promise<UnlistenFn> {
  const weft = weftGlobal()
  if (!weft) throw 'The desktop framework is not available: open this page in the Korth app.'
  return weft.event.listen(event, (e) => handler(e as WeftEvent<T>))
}

export async function once<T>(event: string, handler: (event: WeftEvent<T>) => void): Promise<UnlistenFn> {
  const unlisten = await listen<T>(event, (e) => {
    unlisten()
    handler(e)
  })
  return unlisten
}

export const emit = (event: string, payload?: unknown): Promise<void> => pluginInvoke('event', 'emit', { event, payload })

export const emitTo = (target: string, event: string, payload?: unknown): Promise<void> =>
  pluginInvoke('event', 'emit_to', { target: { kind: 'AnyLabel', label: target }, event, payload })
