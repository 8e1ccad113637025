// The small coloured labels of the real-estate views: a tint of a status colour behind text in that
// colour, or the raised surface with weak text for "plain".
import type { JSX } from 'solid-js'

export type Tone = 'success' | 'info' | 'warning' | 'critical' | 'plain'

const tinted: Record<Exclude<Tone, 'plain'>, [string, string]> = {
  success: ['bg-icon-success-base/20 text-icon-success-base', 'bg-icon-success-base/10 text-icon-success-base'],
  info: ['bg-icon-info-base/20 text-icon-info-base', 'bg-icon-info-base/10 text-icon-info-base'],
  warning: ['bg-icon-warning-base/20 text-icon-warning-base', 'bg-icon-warning-base/10 text-icon-warning-base'],
  critical: ['bg-icon-critical-base/20 text-icon-critical-base', 'bg-icon-critical-base/10 text-icon-critical-base'],
}

export function toneClass(tone: Tone, faint = false): string {
  if (tone === 'plain') return 'bg-surface-raised-base text-text-weak'
  return tinted[tone][faint ? 1 : 0]
}

export function Chip(props: { tone: Tone; faint?: boolean; children: JSX.Element; class?: string; title?: string }): JSX.Element {
  return (
    <span
      data-component="re-chip"
      data-tone={props.tone}
      title={props.title}
      class={`inline-flex items-center rounded px-1.5 py-0.5 text-[11px] font-medium whitespace-nowrap ${toneClass(props.tone, props.faint)} ${props.class ?? ''}`}
    >
      {props.children}
    </span>
  )
}
