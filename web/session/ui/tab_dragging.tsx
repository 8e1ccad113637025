// Dragged tabs of the terminal and side-panel strips stay on their row.
import { useDragDropContext, type DragEvent, type Transformer } from '@thisbeyond/solid-dnd'
import { createSignal } from 'solid-js'

/** The id of the dragged tab, when the event carries a draggable whose id is text. */
export function draggableIdOf(event: unknown): string | undefined {
  if (typeof event !== 'object' || event === null || !('draggable' in event)) return undefined
  const draggable = (event as Partial<DragEvent>).draggable
  const id = draggable?.id
  return typeof id === 'string' ? id : undefined
}

const CONSTRAIN_ID = 'constrain-y-axis'

const constrainY: Transformer = {
  id: CONSTRAIN_ID,
  order: 100,
  callback: (transform) => ({ ...transform, y: 0 }),
}

/** Placed inside a drag-and-drop context: every dragged tab follows the pointer sideways only. */
export function ConstrainDragYAxis(): null {
  const context = useDragDropContext()
  if (!context) return null
  const [, actions] = context
  // Added afresh at every start, so a tab dragged again is constrained again.
  actions.onDragStart((event) => {
    const id = draggableIdOf(event)
    if (id !== undefined) actions.addTransformer('draggables', id, constrainY)
  })
  actions.onDragEnd((event) => {
    const id = draggableIdOf(event)
    if (id !== undefined) actions.removeTransformer('draggables', id, CONSTRAIN_ID)
  })
  return null
}

/**
 * The drag handlers of a tab strip. Positions are looked up in `ids`, the whole stored list, and
 * the list is reordered while the drag goes on, so the other tabs make room under the pointer.
 */
export function createTabDrag(ids: () => readonly string[], move: (id: string, index: number) => void) {
  const [active, setActive] = createSignal<string>()
  return {
    /** The id of the tab being dragged. */
    active,
    onDragStart(event: DragEvent) {
      const id = draggableIdOf(event)
      if (id !== undefined) setActive(id)
    },
    onDragOver(event: DragEvent) {
      const from = draggableIdOf(event)
      const over = event.droppable?.id
      if (from === undefined || typeof over !== 'string') return
      const list = ids()
      const fromIndex = list.indexOf(from)
      const toIndex = list.indexOf(over)
      if (fromIndex >= 0 && toIndex >= 0 && fromIndex !== toIndex) move(from, toIndex)
    },
    onDragEnd() {
      setActive(undefined)
    },
  }
}
