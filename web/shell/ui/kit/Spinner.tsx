import { For } from 'solid-js'
import { mergeClassList, type ClassProps } from './class_list'

const INNER = new Set([5, 6, 9, 10])

/** Drawn once per page load so every spinner on the page pulses in step. */
export const spinnerTimings = Array.from({ length: 16 }, (_, i) => ({
  keyframes: INNER.has(i) ? 'pulse-opacity' : 'pulse-opacity-dim',
  duration: 1 + Math.random(),
  delay: Math.random() * 1.5,
}))

export function Spinner(props: ClassProps) {
  return (
    <svg data-component="spinner" classList={mergeClassList(props)} viewBox="0 0 15 15" fill="currentColor" aria-hidden="true">
      <For each={spinnerTimings}>
        {(timing, i) => (
          <rect
            x={(i() % 4) * 4}
            y={Math.floor(i() / 4) * 4}
            width="3"
            height="3"
            rx="1"
            style={{ animation: `${timing.keyframes} ${timing.duration}s ease-in-out ${timing.delay}s infinite` }}
          />
        )}
      </For>
    </svg>
  )
}
