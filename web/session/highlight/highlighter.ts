// What the diff and file views' highlighting shares: the engine and the Quenra theme registered
// with the diff library. (Code blocks of Markdown are highlighted in the Markdown worker, see
// code_to_html.ts.)
import { registerCustomTheme } from '@pierre/diffs'
import { QUENRA_THEME_NAME, quenraTheme } from './quenra_theme'

/**
 * Shiki with the Oniguruma engine, in the page and in the workers: the JavaScript-regex engine
 * tokenizes some grammars differently in WebKit (comments read as operators, for one).
 */
export const HIGHLIGHTER = 'shiki-wasm' as const

let registered = false

/** Registers the theme with the diff library's theme registry; it must run before any highlighting. */
export function registerQuenraTheme(): void {
  if (registered) return
  registered = true
  registerCustomTheme(QUENRA_THEME_NAME, async () => quenraTheme)
}

registerQuenraTheme()
