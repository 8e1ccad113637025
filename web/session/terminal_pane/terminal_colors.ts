// The four colours the terminal emulator takes from the chosen theme. Built-in themes give only a
// background (`background-stronger`); a theme that also defines `text-stronger` colours the text,
// the cursor and the selection as well.
import { generateThemeTokens, resolveTokenColors, rgbaFromHex, type ThemeDefinition, type ThemeMode } from '../../shell/ui'

type ReadVariable = Parameters<typeof resolveTokenColors>[1]

export interface TerminalColors {
  background: string
  foreground: string
  cursor: string
  selectionBackground: string
}

const SELECTION_ALPHA: Record<ThemeMode, number> = { light: 0.2, dark: 0.25 }

const BASE: Record<ThemeMode, { background: string; foreground: string }> = {
  light: { background: '#fcfcfc', foreground: '#211e1e' },
  dark: { background: '#191515', foreground: '#d4d4d4' },
}

function colorsOf(mode: ThemeMode, background: string, foreground: string): TerminalColors {
  // rgbaFromHex reads only "#rrggbb"; anything else takes the mode's own text colour as the base.
  const base = foreground.startsWith('#') ? foreground : BASE[mode].foreground
  return { background, foreground, cursor: foreground, selectionBackground: rgbaFromHex(base, SELECTION_ALPHA[mode]) }
}

export const terminalDefaultColors: Record<ThemeMode, TerminalColors> = {
  light: colorsOf('light', BASE.light.background, BASE.light.foreground),
  dark: colorsOf('dark', BASE.dark.background, BASE.dark.foreground),
}

/**
 * The terminal's colours for a theme in a mode. Token values may be var() references (the default
 * theme is made of them), which the emulator's canvas cannot paint: they are resolved first.
 */
export function terminalColors(mode: ThemeMode, theme: ThemeDefinition | undefined, read: ReadVariable = () => ''): TerminalColors {
  const variant = theme?.[mode]
  if (!variant?.seeds) return terminalDefaultColors[mode]
  const tokens = resolveTokenColors(generateThemeTokens(variant, mode === 'dark'), read)
  const foreground = tokens['text-stronger'] ?? BASE[mode].foreground
  const background = tokens['background-stronger'] ?? BASE[mode].background
  return colorsOf(mode, background, foreground)
}
