// Writes a theme's tokens onto the document and keeps the start-up cache fresh.
import { generateThemeTokens, tokensToCss } from './generate'
import { DEFAULT_THEME_ID, themeStorageKeys, writeStorage } from './theme_storage'
import type { ThemeDefinition, ThemeMode } from './theme_types'

export const THEME_STYLE_ID = 'qn-theme'
export const PRELOAD_STYLE_ID = 'qn-theme-preload'

export function blendModeFor(mode: ThemeMode): string {
  return mode === 'dark' ? 'plus-lighter' : 'multiply'
}

export function themeCss(theme: ThemeDefinition, mode: ThemeMode): string {
  return tokensToCss(generateThemeTokens(mode === 'dark' ? theme.dark : theme.light, mode === 'dark'))
}

function cacheKey(mode: ThemeMode) {
  return mode === 'dark' ? themeStorageKeys.THEME_CSS_DARK : themeStorageKeys.THEME_CSS_LIGHT
}

export function applyTheme(theme: ThemeDefinition, id: string, mode: ThemeMode, doc: Document = document): void {
  const css = themeCss(theme, mode)
  // The default theme is the style sheet itself, so the start-up script never needs its CSS.
  if (id !== DEFAULT_THEME_ID) writeStorage(cacheKey(mode), css)
  const rule = `:root {\n  color-scheme: ${mode};\n  --text-mix-blend-mode: ${blendModeFor(mode)};\n${css
    .split('\n')
    .map((line) => '  ' + line)
    .join('\n')}\n}`
  doc.getElementById(PRELOAD_STYLE_ID)?.remove()
  let style = doc.getElementById(THEME_STYLE_ID)
  if (!style) {
    style = doc.createElement('style')
    style.id = THEME_STYLE_ID
    doc.head.appendChild(style)
  }
  style.textContent = rule
  doc.documentElement.setAttribute('data-theme', id)
  doc.documentElement.setAttribute('data-color-scheme', mode)
}

export function cacheThemeCss(theme: ThemeDefinition, id: string): void {
  if (id === DEFAULT_THEME_ID) return
  writeStorage(themeStorageKeys.THEME_CSS_LIGHT, themeCss(theme, 'light'))
  writeStorage(themeStorageKeys.THEME_CSS_DARK, themeCss(theme, 'dark'))
}
