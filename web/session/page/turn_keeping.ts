// What the page keeps of the turns it drew, their measured heights and what the reader opened inside
// them, belongs to the session in view. The page stays mounted from one session to the next (and on
// the new-session view), so whenever the session's turns change, whatever belongs to none of them is
// forgotten: a window kept open through a day's sessions holds no more than the one it shows.
import { createEffect, on, type Accessor } from 'solid-js'
import { forgetOtherTurns, type ViewMemory } from '../ui/view_memory'
import type { TimelineWindow } from './timeline_window'

/**
 * `turns` are the session's user messages, those after an undo included, so that a redo brings its
 * turns back as the reader left them.
 */
export function keepTurnsOf(turns: Accessor<readonly { id: string }[]>, timeline: TimelineWindow, memory: ViewMemory): void {
  createEffect(
    on(turns, (list) => {
      const ids = new Set(list.map((turn) => turn.id))
      timeline.keepOnly(ids)
      forgetOtherTurns(memory, ids)
    }),
  )
}
