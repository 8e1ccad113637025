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

/**
 * The scales of one variant, each made on first use: a token the theme overrides needs none, so the
 * default theme, which overrides every token, never computes a colour at all.
 */
function lazyScales(seeds: ThemeSeeds, isDark: boolean): (name: string) => Scale {
  const made = new Map<string, Scale>()
  const make = (name: string): Scale => {
    if (name === 'neutral') return neutralScale(seeds.neutral, isDark)
    if (name === 'blend') return blendScale(scale('neutral'), isDark)
    if (name === 'invert') return isDark ? scale('neutral') : neutralScale(seeds.neutral, true)
    return accentScale(seeds[name as keyof ThemeSeeds], isDark)
  }
  const scale = (name: string): Scale => {
    let found = made.get(name)
    if (!found) made.set(name, (found = make(name)))
    return found
  }
  return scale
}

function resolveRule(rule: string, scale: (name: string) => Scale): string {
  if (rule.startsWith('#') || rule.startsWith('var(')) return rule
  const [name, step, alpha] = rule.split(' ')
  const hex = scale(name)[Number(step) - 1]
  return alpha ? rgbaFromHex(hex, Number(alpha.slice(1))) : hex
}

export function generateThemeTokens(variant: ThemeVariant, isDark: boolean): ThemeTokens {
  const overrides = variant.overrides ?? {}
  const scale = lazyScales(variant.seeds, isDark)
  const tokens: ThemeTokens = {}
  for (const [names, light, dark] of tokenRules) {
    let generated: string | undefined
    for (const name of names.split(' ')) {
      tokens[name] = Object.hasOwn(overrides, name) ? overrides[name] : (generated ??= resolveRule(isDark ? (dark ?? light) : light, scale))
    }
  }
  // Overrides of tokens the rules do not name are appended; the others are in place already. The
  // hover twin of surface-inset-strong keeps the generated value even when surface-inset-strong
  // itself is overridden.
  Object.assign(tokens, overrides)
  return tokens
}

export function tokensToCss(tokens: ThemeTokens): string {
  return Object.entries(tokens)
    .map(([name, value]) => `--${name}: ${value};`)
    .join('\n')
}
