// Whether one element has the keyboard focus, as a signal.
import { createEffect, createSignal, onCleanup, type Accessor } from 'solid-js'

export function useElementFocused(target: HTMLElement | undefined | Accessor<HTMLElement | undefined>): Accessor<boolean> {
  const resolve = () => (typeof target === 'function' ? target() : target)
  const initial = resolve()
  const [focused, setFocused] = createSignal(!!initial && typeof document !== 'undefined' && document.activeElement === initial)
  createEffect(() => {
    const element = resolve()
    if (!element) return
    const onFocus = () => setFocused(true)
    const onBlur = () => setFocused(false)
    element.addEventListener('focus', onFocus, true)
    element.addEventListener('blur', onBlur, true)
    onCleanup(() => {
      element.removeEventListener('focus', onFocus, true)
      element.removeEventListener('blur', onBlur, true)
    })
  })
  return focused
}
