// Twelve-step colour scales in OKLCH. Step 1 sits nearest the page background, step 12 farthest.
import { hexToOklch, oklchToHex } from './color'

export type Scale = string[]

const ACCENT_LIGHT_L = [0.99, 0.97, 0.94, 0.9, 0.85, 0.79, 0.72, 0.64, NaN, NaN, 0.45, 0.25]
const ACCENT_LIGHT_C = [0.1, 0.15, 0.25, 0.35, 0.45, 0.55, 0.7, 0.85, 1, 1, 0.95, 0.85]
const ACCENT_DARK_L = [0.15, 0.18, 0.22, 0.26, 0.32, 0.38, 0.46, 0.56, NaN, NaN, 0.75, 0.93]
const ACCENT_DARK_C = [0.15, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.85, 1, 1, 0.9, 0.6]

export function accentScale(seed: string, isDark: boolean): Scale {
  const { l, c, h } = hexToOklch(seed)
  const lightness = isDark ? ACCENT_DARK_L : ACCENT_LIGHT_L
  const chroma = isDark ? ACCENT_DARK_C : ACCENT_LIGHT_C
  // Steps 9 and 10 follow the seed; lightness is deliberately not clamped (clipping happens in rgbToHex).
  return lightness.map((stepL, i) => {
    const L = i === 8 ? l : i === 9 ? (isDark ? l - 0.05 : l + 0.05) : stepL
    return oklchToHex({ l: L, c: c * chroma[i], h })
  })
}

const NEUTRAL_LIGHT_L = [0.995, 0.98, 0.96, 0.94, 0.91, 0.88, 0.84, 0.78, 0.62, 0.56, 0.46, 0.2]
const NEUTRAL_DARK_L = [0.13, 0.16, 0.2, 0.24, 0.28, 0.33, 0.4, 0.52, 0.58, 0.66, 0.82, 0.96]

export function neutralScale(seed: string, isDark: boolean): Scale {
  const { c, h } = hexToOklch(seed)
  const chroma = Math.min(c, 0.02)
  return (isDark ? NEUTRAL_DARK_L : NEUTRAL_LIGHT_L).map((l) => oklchToHex({ l, c: chroma, h }))
}

const BLEND_LIGHT_W = [0.01, 0.03, 0.06, 0.09, 0.12, 0.15, 0.2, 0.27, 0.46, 0.61, 0.5, 0.87]
const BLEND_DARK_W = [0.02, 0.04, 0.08, 0.12, 0.16, 0.2, 0.26, 0.36, 0.44, 0.52, 0.72, 0.94]

export function blendScale(neutral: Scale, isDark: boolean): Scale {
  const weights = isDark ? BLEND_DARK_W : BLEND_LIGHT_W
  return neutral.map((hex, i) => {
    const w = weights[i]
    const { l, c, h } = hexToOklch(hex)
    const target = isDark ? 0.1 + 0.8 * w : 1 - 0.8 * w
    return oklchToHex({ l: l * w + target * (1 - w), c, h })
  })
}
