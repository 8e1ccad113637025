// Turns one theme variant (nine seeds plus overrides) into the page's ordered colour tokens.
import { rgbaFromHex } from './color'
import { accentScale, blendScale, neutralScale, type Scale } from './scales'
import { tokenRules } from './token_rules'

export type ThemeSeeds = {
  neutral: string
  primary: string
  success: string
  warning: string
  error: string
  info: string
  interactive: string
  diffAdd: string
  diffDelete: string
}

export type ThemeVariant = { seeds: ThemeSeeds; overrides?: Record<string, string> }

/** Token name (without the leading "--") to CSS value, in output order. */
export type ThemeTokens = Record<string, string>

const ACCENTS = ['primary', 'success', 'warning', 'error', 'info', 'interactive', 'diffAdd', 'diffDelete'] as const

function resolveRule(rule: string, scales: Record<string, Scale>): string {
  if (rule.startsWith('#') || rule.startsWith('var(')) return rule
  const [scale, step, alpha] = rule.split(' ')
  const hex = scales[scale][Number(step) - 1]
  return alpha ? rgbaFromHex(hex, Number(alpha.slice(1))) : hex
}

export function generateThemeTokens(variant: ThemeVariant, isDark: boolean): ThemeTokens {
  const neutral = neutralScale(variant.seeds.neutral, isDark)
  const scales: Record<string, Scale> = {
    neutral,
    blend: blendScale(neutral, isDark),
    invert: isDark ? neutral : neutralScale(variant.seeds.neutral, true),
  }
  for (const name of ACCENTS) scales[name] = accentScale(variant.seeds[name], isDark)

  const tokens: ThemeTokens = {}
  for (const [names, light, dark] of tokenRules) {
    const value = resolveRule(isDark ? (dark ?? light) : light, scales)
    for (const name of names.split(' ')) tokens[name] = value
  }
  // Overrides replace in place or append; the hover twin of surface-inset-strong keeps the
  // generated value even when surface-inset-strong itself is overridden.
  Object.assign(tokens, variant.overrides ?? {})
  return tokens
}

export function tokensToCss(tokens: ThemeTokens): string {
  return Object.entries(tokens)
    .map(([name, value]) => `--${name}: ${value};`)
    .join('\n')
}
