import { For, onCleanup, onMount } from 'solid-js'
import { mergeClassList, type ClassProps } from './class_list'

const INNER = new Set([5, 6, 9, 10])

/** Drawn once per page load so every spinner on the page pulses in step. */
export const spinnerTimings = Array.from({ length: 16 }, (_, i) => ({
  keyframes: INNER.has(i) ? 'pulse-opacity' : 'pulse-opacity-dim',
  duration: 1 + Math.random(),
  delay: Math.random() * 1.5,
}))

// WebKitGTK keeps redrawing an animation that is off screen or scrolled out of its list, at about a
// tenth of a core per spinner; one observer pauses every spinner while it is out of view.
let observer: IntersectionObserver | undefined

function pauseWhileOutOfView(element: Element): () => void {
  if (typeof IntersectionObserver !== 'function') return () => {}
  observer ??= new IntersectionObserver((entries) => {
    for (const entry of entries) entry.target.toggleAttribute('data-paused', !entry.isIntersecting)
  })
  observer.observe(element)
  return () => observer?.unobserve(element)
}

export function Spinner(props: ClassProps) {
  let svg!: SVGSVGElement
  onMount(() => onCleanup(pauseWhileOutOfView(svg)))
  return (
    <svg ref={svg} data-component="spinner" classList={mergeClassList(props)} viewBox="0 0 15 15" fill="currentColor" aria-hidden="true">
      <For each={spinnerTimings}>
        {(timing, i) => (
          <rect
            x={(i() % 4) * 4}
            y={Math.floor(i() / 4) * 4}
            width="3"
            height="3"
            rx="1"
            // Longhands, so the style sheet can pause the animation (the shorthand would set it running).
            style={{
              'animation-name': timing.keyframes,
              'animation-duration': `${timing.duration}s`,
              'animation-timing-function': 'ease-in-out',
              'animation-delay': `${timing.delay}s`,
              'animation-iteration-count': 'infinite',
            }}
          />
        )}
      </For>
    </svg>
  )
}
