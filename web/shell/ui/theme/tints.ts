// The theme tokens of a label tinted in a status colour (a badge, a chip, a selected toggle): its
// text and border take the status colour's strong step, its background a tint of the base step, so
// the text stays readable on the tint in every theme and mode. The page's views draw their tinted
// labels with these tokens, and the themes' contrast test checks them.

export type ToneName = 'success' | 'info' | 'warning' | 'critical'

export const toneTokens: Record<ToneName, { text: string; tint: string }> = {
  success: { text: 'icon-success-active', tint: 'icon-success-base' },
  info: { text: 'icon-info-active', tint: 'icon-info-base' },
  warning: { text: 'icon-warning-active', tint: 'icon-warning-base' },
  critical: { text: 'icon-critical-active', tint: 'icon-critical-base' },
}

/** How much of the tint lies over the background: a badge's, a faint chip's, a selected toggle's. */
export const tintStrength = { badge: 0.2, faint: 0.1, toggle: 0.15 }

/** A label without a status colour: readable text on the raised surface. */
export const plainLabelTokens = { text: 'text-base', surface: 'surface-raised-base' }
