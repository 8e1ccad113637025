import { describe, expect, it } from 'vitest'
import { fontFaceCss, nerdFontFamilies, preloadFontUrls } from './font_faces'

describe('font faces', () => {
  const css = fontFaceCss()
  const families = [...css.matchAll(/font-family: "([^"]+)"/g)].map((m) => m[1])

  it('declares the families in order, each weight from a file or a local font', () => {
    const order = [...new Set(families)]
    expect(order).toEqual(['Inter', 'Inter Fallback', 'IBM Plex Mono', 'IBM Plex Mono Fallback', ...nerdFontFamilies.map((f) => f.family)])
    expect(nerdFontFamilies).toHaveLength(10)
    expect(css).toMatch(
      /font-family: "Inter"; font-style: normal; font-weight: 100 900; font-display: swap; src: url\("[^"]+inter-vietnamese-wght-normal\.woff2"\) format\("woff2-variations"\)/,
    )
    for (const weight of ['400', '500', '700']) expect(css).toContain(`"IBM Plex Mono"; font-style: normal; font-weight: ${weight};`)
    expect(css).toContain(
      'font-family: "Hack Nerd Font"; font-style: normal; font-weight: 700; font-display: swap; src: local("Hack Nerd Font Mono"), local("Hack");',
    )
    expect(css).toContain(
      'src: local("Courier New"); size-adjust: 100%; ascent-override: 97%; descent-override: 25%; line-gap-override: 1%;',
    )
  })

  it('preloads Inter and the regular IBM Plex Mono', () => {
    const urls = preloadFontUrls()
    expect(urls).toHaveLength(2)
    expect(urls[0]).toContain('inter-latin-wght-normal')
    expect(urls[1]).toContain('ibm-plex-mono-latin-400-normal')
  })
})
