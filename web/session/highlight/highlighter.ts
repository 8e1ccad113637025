// The page's one highlighter: the diff library's shared instance, which the Markdown parser uses
// too, so a grammar loaded for a diff serves code blocks as well and the other way round.
import { getSharedHighlighter, registerCustomTheme } from '@pierre/diffs'
import type { HighlighterCore } from 'shiki/core'
import { bundledLanguages } from './language_table'
import { QUENRA_THEME_NAME, quenraTheme } from './quenra_theme'

let registered = false

/** Registers the theme with the diff library's theme registry; it must run before any highlighting. */
export function registerQuenraTheme(): void {
  if (registered) return
  registered = true
  registerCustomTheme(QUENRA_THEME_NAME, async () => quenraTheme)
}

registerQuenraTheme()

/** A language the highlighter knows by that id or alias; anything else is plain text. */
export function isKnownLanguage(language: string): boolean {
  return Object.hasOwn(bundledLanguages, language)
}

/** The language of a code block from its info text: its first word when known, else "text". */
export function codeBlockLanguage(info: string | undefined): string {
  const first = (info ?? '').trim().split(/\s+/)[0] ?? ''
  return first && isKnownLanguage(first) ? first : 'text'
}

/** Highlighted HTML of a code block with the Quenra theme (the language must be known or "text"). */
export async function highlightToHtml(code: string, language: string): Promise<string> {
  const highlighter = await getSharedHighlighter({ themes: [QUENRA_THEME_NAME], langs: [] })
  const lang = language || 'text'
  if (!highlighter.hasLoadedLanguages([lang])) await highlighter.loadLanguages([lang])
  // Puts the resolved theme into the Shiki instance underneath.
  highlighter.getTheme(QUENRA_THEME_NAME)
  // The library's own HTML form always makes the block focusable; Shiki's can leave that out.
  const raw = (highlighter as unknown as { raw: HighlighterCore }).raw
  return raw.codeToHtml(code, { lang, theme: QUENRA_THEME_NAME, tabindex: false })
}
