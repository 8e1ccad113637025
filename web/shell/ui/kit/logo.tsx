import type { ClassProps } from './class_list'

const FLAME =
  'M8.5 14.5A2.5 2.5 0 0 0 11 12c0-1.38-.5-2-1-3-1.072-2.143-.224-4.054 2-6 .5 2.5 2 4.9 4 6.5 2 1.6 3 3.5 3 5.5a7 7 0 1 1-14 0c0-1.153.433-2.294 1-3a2.5 2.5 0 0 0 2.5 2.5z'

// The same flame, 2 units left and 2 up, to sit beside the name.
const FLAME_SHIFTED = FLAME.replace('M8.5 14.5A2.5 2.5 0 0 0 11 12', 'M6.5 12.5A2.5 2.5 0 0 0 9 10')

export function LogoMark(props: Pick<ClassProps, 'class'>) {
  return (
    <svg data-component="logo-mark" class={props.class} viewBox="0 0 24 24" fill="none" aria-hidden="true">
      <defs>
        <linearGradient id="flame-gradient" x1="12" y1="3" x2="12" y2="22" gradientUnits="userSpaceOnUse">
          <stop offset="0%" stop-color="#FF6B35" />
          <stop offset="100%" stop-color="#F7931E" />
        </linearGradient>
      </defs>
      <path d={FLAME} fill="url(#flame-gradient)" />
    </svg>
  )
}

export function LogoWordmark(props: Pick<ClassProps, 'class'>) {
  return (
    <svg class={props.class} viewBox="0 0 100 32" fill="none" aria-hidden="true">
      <g>
        <path d={FLAME_SHIFTED} fill="var(--icon-base)" />
      </g>
      <text x="26" y="22" font-family="var(--font-family-sans)" font-size="14" font-weight="700" fill="var(--icon-base)">
        Korth
      </text>
    </svg>
  )
}
