// The displayed status of a working turn changes at most once per window, so that a fast stream of
// tool calls does not make it flicker.
import { createEffect, createSignal, onCleanup, untrack, type Accessor } from 'solid-js'

export const STATUS_WINDOW_MS = 2500

export function createStatusThrottle(
  candidate: Accessor<string | undefined>,
  window = STATUS_WINDOW_MS,
  now: () => number = Date.now,
): Accessor<string | undefined> {
  const [status, setStatus] = createSignal(untrack(candidate))
  // The turn's creation counts as a change, so a first change waits for the rest of this window.
  let lastChange = now()
  let timer: ReturnType<typeof setTimeout> | undefined
  const cancel = () => {
    if (timer !== undefined) clearTimeout(timer)
    timer = undefined
  }
  const apply = (value: string | undefined) => {
    lastChange = now()
    setStatus(value)
  }

  createEffect(() => {
    const next = candidate()
    const shown = status()
    if (next === undefined || next === shown) return
    const passed = now() - lastChange
    cancel()
    if (passed >= window) {
      apply(next)
      return
    }
    timer = setTimeout(() => {
      timer = undefined
      // Whatever the turn shows at that moment, none included.
      apply(untrack(candidate))
    }, window - passed)
  })
  onCleanup(cancel)
  return status
}
