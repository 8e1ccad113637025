// Contrast of what the themes draw, in every built-in theme and mode: text at 4.5:1 and the
// states of controls at 3:1 against what lies behind them (WCAG 1.4.3 and 1.4.11). The default
// theme's tokens name palette variables, which are read from the style sheet.
import { readFileSync } from 'node:fs'
import path from 'node:path'
import { describe, expect, it } from 'vitest'
import { builtInThemeCatalogue, loadBuiltInTheme } from './builtin_themes'
import { contrastRatio, over, parseColor, type Rgba } from './contrast'
import { generateThemeTokens, type ThemeVariant } from './generate'
import { overlayPanelTokens } from './overlay_panel'
import { resolveTokenColors } from './resolve_color'
import { plainLabelTokens, tintStrength, toneTokens } from './tints'

const staticDir = path.join(__dirname, '../../../static')

/** The palette variables of the style sheets (--smoke-light-11: #656363 and so on). */
function paletteVariables(): Record<string, string> {
  const css = ['theme_tokens.css', 'style.css'].map((file) => readFileSync(path.join(staticDir, file), 'utf8')).join('\n')
  const palette: Record<string, string> = {}
  for (const [, name, value] of css.matchAll(/(--[a-z]+-(?:light|dark)(?:-alpha)?-\d+|--white|--black):\s*([^;]+);/g))
    palette[name] = value.trim()
  return palette
}

/** Collects the pairs under their least ratio, so one run names every shortfall. */
function shortfalls() {
  const found: string[] = []
  return {
    check(ratio: number, least: number, where: string) {
      if (ratio < least) found.push(`${where}: ${ratio.toFixed(2)} < ${least}`)
    },
    found,
  }
}

interface ThemeCase {
  name: string
  /** A token's colour as written, translucent or not. */
  raw(token: string): Rgba
  /** A token's colour, laid over `below` when it is translucent. */
  colour(token: string, below?: Rgba): Rgba
}

async function themeCases(): Promise<ThemeCase[]> {
  const palette = paletteVariables()
  const cases: ThemeCase[] = []
  for (const { id } of builtInThemeCatalogue) {
    const theme = (await loadBuiltInTheme(id))!
    for (const mode of ['light', 'dark'] as const) {
      const tokens = resolveTokenColors(generateThemeTokens(theme[mode] as ThemeVariant, mode === 'dark'), (name) => palette[name] ?? '')
      const page = parseColor(tokens['background-base'])!
      const raw = (token: string) => {
        const value = parseColor(tokens[token] ?? '')
        if (!value) throw new Error(`${id} ${mode}: ${token} is not a colour (${tokens[token]})`)
        return value
      }
      cases.push({ name: `${id} ${mode}`, raw, colour: (token, below = page) => over(raw(token), below) })
    }
  }
  return cases
}

/** The switch's colours as the kit's style sheet draws them. */
const switchTokens = {
  offBorder: 'icon-hover',
  offFill: 'surface-base',
  offThumbOutline: 'icon-active',
  /** None: the off thumb is hollow, the control's fill shows through it. */
  offThumbFill: undefined as string | undefined,
  onFill: 'icon-strong-base',
  onThumb: 'icon-invert-base',
}

describe('theme contrast', () => {
  it('keeps tooltip and toast text readable on the float surface', async () => {
    const low = shortfalls()
    for (const theme of await themeCases()) {
      const float = theme.colour('surface-float-base')
      for (const text of ['text-invert-strong', 'text-invert-base'])
        low.check(contrastRatio(theme.colour(text, float), float), 4.5, `${theme.name}: ${text}`)
    }
    expect(low.found.join('\n')).toBe('')
  })

  it('keeps tinted badges, chips and selected toggles readable on the page, a dialog and a selected row', async () => {
    const low = shortfalls()
    for (const theme of await themeCases()) {
      const grounds = {
        page: theme.colour('background-base'),
        dialog: theme.colour('surface-raised-stronger-non-alpha'),
        'selected row': theme.colour('surface-base-active'),
      }
      for (const [groundName, ground] of Object.entries(grounds)) {
        for (const [tone, tokens] of Object.entries(toneTokens)) {
          for (const [use, strength] of Object.entries(tintStrength)) {
            const tint = over(theme.colour(tokens.tint, ground), ground, strength)
            const where = `${theme.name}: ${tone} ${use} on the ${groundName}`
            low.check(contrastRatio(theme.colour(tokens.text, tint), tint), 4.5, where)
            // A selected toggle's border marks its state.
            if (use === 'toggle') low.check(contrastRatio(theme.colour(tokens.text, ground), ground), 3, where)
          }
        }
        const raised = theme.colour(plainLabelTokens.surface, ground)
        low.check(contrastRatio(theme.colour(plainLabelTokens.text, raised), raised), 4.5, `${theme.name}: plain on the ${groundName}`)
        const critical = theme.colour(toneTokens.critical.text, ground)
        low.check(contrastRatio(critical, ground), 4.5, `${theme.name}: error text on the ${groundName}`)
      }
    }
    expect(low.found.join('\n')).toBe('')
  })

  it('tells a switch that is on from one that is off, on a dialog and on a settings panel', async () => {
    const low = shortfalls()
    for (const theme of await themeCases()) {
      const dialog = theme.colour('surface-raised-stronger-non-alpha')
      const grounds = { dialog, panel: theme.colour('surface-raised-base', dialog) }
      for (const [groundName, ground] of Object.entries(grounds)) {
        const where = (what: string) => `${theme.name}: ${what} on the ${groundName}`
        const offFill = theme.colour(switchTokens.offFill, ground)
        const onFill = theme.colour(switchTokens.onFill, ground)
        // Each state against what lies behind it.
        low.check(contrastRatio(theme.colour(switchTokens.offBorder, ground), ground), 3, where('off outline'))
        low.check(contrastRatio(theme.colour(switchTokens.offThumbOutline, offFill), offFill), 3, where('off thumb'))
        low.check(contrastRatio(onFill, ground), 3, where('on fill'))
        low.check(contrastRatio(theme.colour(switchTokens.onThumb, onFill), onFill), 3, where('on thumb'))
        // The states against each other, where each part of the control lies: the fills, and the
        // place where the thumb rests when off, which the fill covers when on.
        const offThumbPlace = switchTokens.offThumbFill ? theme.colour(switchTokens.offThumbFill, offFill) : offFill
        low.check(contrastRatio(offFill, onFill), 3, where('off and on fills'))
        low.check(contrastRatio(offThumbPlace, onFill), 3, where('off thumb and on fill at the same place'))
      }
    }
    expect(low.found.join('\n')).toBe('')
  })

  it('keeps the text of panels over the map readable, whatever the map shows beneath', async () => {
    const low = shortfalls()
    const t = overlayPanelTokens
    for (const theme of await themeCases()) {
      // Opaque, so that no colour of the map reaches the text.
      if (theme.raw(t.surface).a < 1) low.found.push(`${theme.name}: ${t.surface} lets the map through`)
      const panel = theme.colour(t.surface)
      const grounds = {
        panel,
        'selected button': theme.colour(t.selected, panel),
        'button under the pointer': theme.colour(t.hover, panel),
      }
      for (const [groundName, ground] of Object.entries(grounds))
        for (const text of [t.text, t.strong])
          low.check(contrastRatio(theme.colour(text, ground), ground), 4.5, `${theme.name}: ${text} on the ${groundName}`)
    }
    expect(low.found.join('\n')).toBe('')
  })

  it('checks the colours the kit draws the switch with', () => {
    const kit = readFileSync(path.join(staticDir, 'kit.css'), 'utf8')
    const start = kit.indexOf('[data-component="switch"] {')
    const rules = kit.slice(start, kit.indexOf('/* ----------', start)).replace(/\s+/g, ' ')
    expect(rules).toContain(`[data-slot="switch-control"] { display: inline-flex; align-items: center; flex-shrink: 0; width: 28px;`)
    for (const declaration of [
      `border: 1px solid var(--${switchTokens.offBorder});`,
      `background-color: var(--${switchTokens.offFill});`,
      `[data-slot="switch-thumb"] { width: 12px; height: 12px; margin-left: 1px; box-sizing: border-box; border: 1px solid var(--${switchTokens.offThumbOutline}); border-radius: 2px; background-color: ${switchTokens.offThumbFill ? `var(--${switchTokens.offThumbFill})` : 'transparent'};`,
      `&[data-checked] [data-slot="switch-control"] { border-color: var(--${switchTokens.onFill}); background-color: var(--${switchTokens.onFill}); }`,
      `&[data-checked] [data-slot="switch-thumb"] { border-color: var(--${switchTokens.onThumb}); background-color: var(--${switchTokens.onThumb});`,
    ])
      expect(rules).toContain(declaration)
  })
})
