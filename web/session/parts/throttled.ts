// A value that follows its source at most once per interval; the last value always arrives.
import { createEffect, createSignal, on, onCleanup, type Accessor } from 'solid-js'

export const THROTTLE_MS = 100

export function createThrottled<T>(source: Accessor<T>, interval = THROTTLE_MS, now: () => number = Date.now): Accessor<T> {
  const [value, setValue] = createSignal<T>(source())
  let last = 0
  let timer: ReturnType<typeof setTimeout> | undefined
  const cancel = () => {
    if (timer !== undefined) clearTimeout(timer)
    timer = undefined
  }
  createEffect(
    on(
      source,
      (next) => {
        const wait = interval - (now() - last)
        cancel()
        if (wait <= 0) {
          last = now()
          setValue(() => next)
          return
        }
        timer = setTimeout(() => {
          timer = undefined
          last = now()
          setValue(() => next)
        }, wait)
      },
      { defer: true },
    ),
  )
  onCleanup(cancel)
  return value
}
