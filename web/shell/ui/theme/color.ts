// Colour conversions between hex text, sRGB channels and OKLCH. Pure functions, no DOM.

export type Rgb = { r: number; g: number; b: number }
export type Oklch = { l: number; c: number; h: number }

/** Channels in 0..1. Accepts "#abc", "abc", "#aabbcc" or "aabbcc"; anything else is read as-is without checks. */
export function hexToRgb(hex: string): Rgb {
  let digits = hex.startsWith('#') ? hex.slice(1) : hex
  if (digits.length === 3)
    digits = digits
      .split('')
      .map((d) => d + d)
      .join('')
  const n = parseInt(digits, 16)
  return { r: ((n >> 16) & 255) / 255, g: ((n >> 8) & 255) / 255, b: (n & 255) / 255 }
}

function channelToHex(c: number): string {
  const clipped = Math.min(1, Math.max(0, c))
  // Math.round rounds halves upward, which is the rounding the cached theme CSS relies on.
  return Math.round(clipped * 255)
    .toString(16)
    .padStart(2, '0')
}

export function rgbToHex({ r, g, b }: Rgb): string {
  return '#' + channelToHex(r) + channelToHex(g) + channelToHex(b)
}

const decode = (c: number) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4)
const encode = (c: number) => (c <= 0.0031308 ? 12.92 * c : 1.055 * c ** (1 / 2.4) - 0.055)

export function hexToOklch(hex: string): Oklch {
  const rgb = hexToRgb(hex)
  const r = decode(rgb.r)
  const g = decode(rgb.g)
  const b = decode(rgb.b)
  // Linear sRGB to LMS, then the cube root, then LMS' to OKLab (Ottosson's matrices).
  const l = Math.cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b)
  const m = Math.cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b)
  const s = Math.cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b)
  const L = 0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s
  const A = 1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s
  const B = 0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s
  let h = (Math.atan2(B, A) * 180) / Math.PI
  if (h < 0) h += 360
  return { l: L, c: Math.sqrt(A * A + B * B), h }
}

/** No gamut mapping: out-of-range channels are clipped by rgbToHex. */
export function oklchToHex({ l: L, c, h }: Oklch): string {
  const rad = (h * Math.PI) / 180
  const A = c * Math.cos(rad)
  const B = c * Math.sin(rad)
  const l = (L + 0.3963377774 * A + 0.2158037573 * B) ** 3
  const m = (L - 0.1055613458 * A - 0.0638541728 * B) ** 3
  const s = (L - 0.0894841775 * A - 1.291485548 * B) ** 3
  const r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s
  const g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s
  const b = -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s
  return rgbToHex({ r: encode(r), g: encode(g), b: encode(b) })
}

/** "rgba(R, G, B, A)" with integer channels and the alpha in its shortest decimal form. */
export function rgbaFromHex(hex: string, alpha: number): string {
  const { r, g, b } = hexToRgb(hex)
  return `rgba(${Math.round(r * 255)}, ${Math.round(g * 255)}, ${Math.round(b * 255)}, ${String(alpha)})`
}
