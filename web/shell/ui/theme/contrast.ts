// WCAG contrast of theme colours, with translucent tokens laid over what is behind them. Pure
// functions: the contrast test of the themes and the views' own tint tables use them.

export type Rgba = { r: number; g: number; b: number; a: number }

const RGBA = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/

/** "#rgb", "#rrggbb", "#rrggbbaa" or "rgb(a)(…)" as channels in 0..1; undefined for anything else. */
export function parseColor(value: string): Rgba | undefined {
  const text = value.trim()
  const rgba = RGBA.exec(text)
  if (rgba)
    return { r: Number(rgba[1]) / 255, g: Number(rgba[2]) / 255, b: Number(rgba[3]) / 255, a: rgba[4] === undefined ? 1 : Number(rgba[4]) }
  if (!/^#([0-9a-f]{3}|[0-9a-f]{6}|[0-9a-f]{8})$/i.test(text)) return undefined
  let digits = text.slice(1)
  if (digits.length === 3)
    digits = digits
      .split('')
      .map((d) => d + d)
      .join('')
  const channel = (i: number) => parseInt(digits.slice(i, i + 2), 16) / 255
  return { r: channel(0), g: channel(2), b: channel(4), a: digits.length === 8 ? channel(6) : 1 }
}

/** `top` laid over `below` (which is taken as opaque), with `top`'s alpha times `opacity`. */
export function over(top: Rgba, below: Rgba, opacity = 1): Rgba {
  const a = top.a * opacity
  const mix = (t: number, b: number) => t * a + b * (1 - a)
  return { r: mix(top.r, below.r), g: mix(top.g, below.g), b: mix(top.b, below.b), a: 1 }
}

function luminance({ r, g, b }: Rgba): number {
  const linear = (v: number) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4)
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)
}

/** The WCAG contrast ratio of two opaque colours (1 to 21). */
export function contrastRatio(a: Rgba, b: Rgba): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x)
  return (hi + 0.05) / (lo + 0.05)
}
