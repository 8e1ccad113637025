// The small coloured labels of the real-estate views: a tint of a status colour behind text in that
// colour's strong step, or the raised surface with base text for "plain". The tokens are the theme's
// tinted-label tokens, which the themes' contrast test holds to 4.5:1.
import type { JSX } from 'solid-js'
import type { ToneName } from '../shell/ui/theme/tints'

export type Tone = ToneName | 'plain'

// Written out whole: the style sheet's build finds utility classes only as literal text.
const tinted: Record<ToneName, { badge: string; faint: string; toggle: string }> = {
  success: {
    badge: 'bg-icon-success-base/20 text-icon-success-active',
    faint: 'bg-icon-success-base/10 text-icon-success-active',
    toggle: 'border-icon-success-active bg-icon-success-base/15 text-icon-success-active',
  },
  info: {
    badge: 'bg-icon-info-base/20 text-icon-info-active',
    faint: 'bg-icon-info-base/10 text-icon-info-active',
    toggle: 'border-icon-info-active bg-icon-info-base/15 text-icon-info-active',
  },
  warning: {
    badge: 'bg-icon-warning-base/20 text-icon-warning-active',
    faint: 'bg-icon-warning-base/10 text-icon-warning-active',
    toggle: 'border-icon-warning-active bg-icon-warning-base/15 text-icon-warning-active',
  },
  critical: {
    badge: 'bg-icon-critical-base/20 text-icon-critical-active',
    faint: 'bg-icon-critical-base/10 text-icon-critical-active',
    toggle: 'border-icon-critical-active bg-icon-critical-base/15 text-icon-critical-active',
  },
}

export const plainClass = 'bg-surface-raised-base text-text-base'

/** The classes of a label in a tone: a badge's tint, a faint chip's, or a selected toggle's. */
export function toneClass(tone: Tone, use: 'badge' | 'faint' | 'toggle' = 'badge'): string {
  if (tone === 'plain') return plainClass
  return tinted[tone][use]
}

export function Chip(props: { tone: Tone; faint?: boolean; children: JSX.Element; class?: string; title?: string }): JSX.Element {
  return (
    <span
      data-component="re-chip"
      data-tone={props.tone}
      title={props.title}
      class={`inline-flex items-center rounded px-1.5 py-0.5 text-[11px] font-medium whitespace-nowrap ${toneClass(props.tone, props.faint ? 'faint' : 'badge')} ${props.class ?? ''}`}
    >
      {props.children}
    </span>
  )
}
