import { createSignal, onCleanup, type Accessor } from 'solid-js'

/** Whether a media query matches, following the window as it changes. */
export function createMediaQuery(query: string): Accessor<boolean> {
  if (typeof window.matchMedia !== 'function') return () => false
  const list = window.matchMedia(query)
  const [matches, setMatches] = createSignal(list.matches)
  const update = () => setMatches(list.matches)
  list.addEventListener('change', update)
  onCleanup(() => list.removeEventListener('change', update))
  return matches
}
