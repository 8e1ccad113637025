import { describe, expect, it } from 'vitest'
import { hexToOklch, hexToRgb, oklchToHex, rgbaFromHex, rgbToHex } from './color'
import { accentScale, blendScale, neutralScale } from './scales'
import { generateThemeTokens, tokensToCss, type ThemeSeeds } from './generate'
import { tokenNames } from './token_rules'

const seeds: ThemeSeeds = {
  neutral: '#8e8b8b',
  primary: '#dcde8d',
  success: '#12c905',
  warning: '#ffdc17',
  error: '#fc533a',
  info: '#a753ae',
  interactive: '#034cff',
  diffAdd: '#9ff29a',
  diffDelete: '#fc533a',
}

const channelDistance = (a: string, b: string) => {
  const x = hexToRgb(a)
  const y = hexToRgb(b)
  return Math.max(Math.abs(x.r - y.r), Math.abs(x.g - y.g), Math.abs(x.b - y.b)) * 255
}

describe('colour conversions', () => {
  it.each([
    ['#000000', { r: 0, g: 0, b: 0 }],
    ['#ffffff', { r: 1, g: 1, b: 1 }],
    ['#abc', hexToRgb('#aabbcc')],
    ['abc', hexToRgb('#aabbcc')],
    ['#ff8000', { r: 1, g: 128 / 255, b: 0 }],
  ])('hexToRgb(%s)', (hex, rgb) => expect(hexToRgb(hex)).toEqual(rgb))

  it('rgbToHex clips and rounds halves upward', () => {
    expect(rgbToHex({ r: 1.4, g: -0.2, b: 0.5 })).toBe('#ff0080')
    expect(rgbToHex({ r: 0.5 / 255, g: 0, b: 0 })).toBe('#010000')
  })

  it.each(['#000000', '#ffffff', '#8e8b8b', '#034cff', '#fc533a', '#12c905', '#1a102b', '#dcde8d'])(
    'round trip through OKLCH keeps %s',
    (hex) => expect(oklchToHex(hexToOklch(hex))).toBe(hex),
  )

  it('knows white, black and grey in OKLCH', () => {
    expect(hexToOklch('#ffffff').l).toBeCloseTo(1, 4)
    expect(hexToOklch('#000000').l).toBeCloseTo(0, 6)
    expect(hexToOklch('#777777').c).toBeLessThan(1e-4)
    expect(hexToOklch('#ff0000').h).toBeCloseTo(29.23, 1)
  })

  it.each([
    ['#211e1e', 0.2, 'rgba(33, 30, 30, 0.2)'],
    ['#fff', 1, 'rgba(255, 255, 255, 1)'],
    ['#034cff', 0.25, 'rgba(3, 76, 255, 0.25)'],
    ['#000', 0, 'rgba(0, 0, 0, 0)'],
  ])('rgbaFromHex(%s, %s)', (hex, alpha, css) => expect(rgbaFromHex(hex, alpha)).toBe(css))
})

describe('scales', () => {
  it.each(Object.entries(seeds).filter(([k]) => k !== 'neutral'))('step 9 of %s follows the seed', (_, seed) => {
    for (const dark of [false, true]) {
      const scale = accentScale(seed, dark)
      expect(scale).toHaveLength(12)
      expect(channelDistance(scale[8], seed)).toBeLessThanOrEqual(1)
    }
  })

  it('step 10 moves 0.05 lighter in light mode and darker in dark mode', () => {
    const l = hexToOklch('#a753ae').l
    expect(hexToOklch(accentScale('#a753ae', false)[9]).l).toBeCloseTo(l + 0.05, 2)
    expect(hexToOklch(accentScale('#a753ae', true)[9]).l).toBeCloseTo(l - 0.05, 2)
  })

  it('a very light seed overshoots white in light mode and clips instead of failing', () => {
    expect(accentScale('#fdffca', false)[9]).toMatch(/^#[0-9a-f]{6}$/)
  })

  it('neutral scale ignores seed lightness and caps chroma at 0.02', () => {
    expect(neutralScale('#888888', false)).toEqual(neutralScale('#333333', false))
    const hue = hexToOklch('#ff0000').h
    for (const step of neutralScale('#ff0000', true).slice(2)) {
      const { c, h } = hexToOklch(step)
      expect(c).toBeCloseTo(0.02, 2)
      expect(h).toBeCloseTo(hue, -1)
    }
  })

  it('blend scale is a twelve-step scale between background and neutral', () => {
    const neutral = neutralScale('#8e8b8b', false)
    const blend = blendScale(neutral, false)
    expect(blend).toHaveLength(12)
    // step 1: 0.995 * 0.01 + (1 - 0.008) * 0.99; step 12: 0.2 * 0.87 + (1 - 0.696) * 0.13
    expect(hexToOklch(blend[0]).l).toBeCloseTo(0.99203, 2)
    expect(hexToOklch(blend[11]).l).toBeCloseTo(0.21352, 2)
    const dark = blendScale(neutralScale('#8e8b8b', true), true)
    expect(hexToOklch(dark[0]).l).toBeCloseTo(0.13 * 0.02 + 0.116 * 0.98, 2)
  })
})

describe('generateThemeTokens', () => {
  it('writes the 250 tokens in table order in both modes', () => {
    const light = Object.keys(generateThemeTokens({ seeds }, false))
    const dark = Object.keys(generateThemeTokens({ seeds }, true))
    expect(new Set(tokenNames).size).toBe(250)
    expect(light).toEqual(tokenNames)
    expect(dark).toEqual(tokenNames)
    expect(light.slice(0, 6)).toEqual([
      'background-base',
      'background-strong',
      'background-weak',
      'background-stronger',
      'surface-base',
      'base',
    ])
    expect(light.slice(-2)).toEqual(['avatar-text-cyan', 'avatar-text-lime'])
    const firstOf = (prefix: string) => light.findIndex((n) => n.startsWith(prefix))
    const families = ['surface-base', 'input-', 'text-', 'button-', 'border-', 'icon-', 'syntax-', 'markdown-', 'avatar-']
    const starts = families.map(firstOf)
    expect(starts).toEqual([...starts].sort((a, b) => a - b))
  })

  it('maps scale steps per mode', () => {
    const light = generateThemeTokens({ seeds }, false)
    const dark = generateThemeTokens({ seeds }, true)
    expect(light['text-interactive-base']).toBe(accentScale(seeds.interactive, false)[8])
    expect(dark['text-interactive-base']).toBe(accentScale(seeds.interactive, true)[10])
    expect(light['background-stronger']).toBe('#fcfcfc')
    expect(dark['background-stronger']).toBe(neutralScale(seeds.neutral, true)[1])
    expect(light['surface-inset-strong']).toBe(rgbaFromHex(neutralScale(seeds.neutral, false)[3], 0.09))
    expect(dark['syntax-operator']).toBe('var(--text-weak)')
    expect(light['icon-on-info-base']).toMatch(/^#/)
    expect(light['icon-on-info-hover']).toMatch(/^rgba\(/)
    for (const value of Object.values(light)) expect(value).toMatch(/^(#[0-9a-f]{6}([0-9a-f]{2})?|rgba\(.*\)|var\(--[a-z-]+\))$/)
  })

  it.each([
    ['three digits', { ...seeds, primary: '#abc', neutral: '#888' }, { ...seeds, primary: '#aabbcc', neutral: '#888888' }],
    ['no hash', { ...seeds, error: 'fc533a' }, seeds],
    ['other grey lightness', { ...seeds, neutral: '#333333' }, { ...seeds, neutral: '#bbbbbb' }],
  ])('gives equal tokens for %s', (_, a, b) => {
    for (const dark of [false, true]) expect(generateThemeTokens({ seeds: a }, dark)).toEqual(generateThemeTokens({ seeds: b }, dark))
  })

  it('applies overrides in place and appends unknown names', () => {
    const generated = generateThemeTokens({ seeds }, false)
    const tokens = generateThemeTokens(
      { seeds, overrides: { 'surface-inset-strong': 'var(--smoke-light-3)', 'brand-new': '#123456', 'text-base': '#000000' } },
      false,
    )
    const names = Object.keys(tokens)
    expect(names.slice(0, 250)).toEqual(tokenNames)
    expect(names[250]).toBe('brand-new')
    expect(tokens['text-base']).toBe('#000000')
    expect(tokens['surface-inset-strong']).toBe('var(--smoke-light-3)')
    expect(tokens['surface-inset-strong-hover']).toBe(generated['surface-inset-strong-hover'])
  })

  it('tokensToCss writes one declaration per line with no trailing newline', () => {
    expect(tokensToCss({ 'a-b': '#000000', c: 'var(--x)' })).toBe('--a-b: #000000;\n--c: var(--x);')
    expect(tokensToCss({})).toBe('')
  })
})
