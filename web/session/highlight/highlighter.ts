// The page's one highlighter: the diff library's shared instance, which the Markdown parser uses
// too, so a grammar loaded for a diff serves code blocks as well and the other way round.
import { getSharedHighlighter, registerCustomTheme } from '@pierre/diffs'
import type { HighlighterCore } from 'shiki/core'
import { languageId } from './language_table'
import { QUENRA_THEME_NAME, quenraTheme } from './quenra_theme'

/**
 * Shiki with the Oniguruma engine, in the page and in the workers: the JavaScript-regex engine
 * tokenizes some grammars differently in WebKit (comments read as operators, for one).
 */
export const HIGHLIGHTER = 'shiki-wasm' as const

const TOKENIZE_TIME_LIMIT_MS = 5000
// Longer lines are shown unhighlighted, as in the diff and file views.
const MAX_HIGHLIGHTED_LINE = 1000

let registered = false

/** Registers the theme with the diff library's theme registry; it must run before any highlighting. */
export function registerQuenraTheme(): void {
  if (registered) return
  registered = true
  registerCustomTheme(QUENRA_THEME_NAME, async () => quenraTheme)
}

registerQuenraTheme()

/**
 * The language of a code block from its info text: the grammar id of its first word when known,
 * else "text". An alias is loaded under its grammar's id, as the diff views load it, so that each
 * grammar is loaded into the shared highlighter once.
 */
export function codeBlockLanguage(info: string | undefined): string {
  const first = (info ?? '').trim().split(/\s+/)[0] ?? ''
  return (first && languageId(first)) || 'text'
}

/** Highlighted HTML of a code block with the Quenra theme (the language must be known or "text"). */
export async function highlightToHtml(code: string, language: string): Promise<string> {
  const highlighter = await getSharedHighlighter({ themes: [QUENRA_THEME_NAME], langs: [], preferredHighlighter: HIGHLIGHTER })
  const lang = language || 'text'
  if (!highlighter.hasLoadedLanguages([lang])) await highlighter.loadLanguages([lang])
  // Puts the resolved theme into the Shiki instance underneath.
  highlighter.getTheme(QUENRA_THEME_NAME)
  // The library's own HTML form always makes the block focusable; Shiki's can leave that out.
  const raw = (highlighter as unknown as { raw: HighlighterCore }).raw
  return raw.codeToHtml(code, {
    lang,
    theme: QUENRA_THEME_NAME,
    tabindex: false,
    // The first lines of a grammar compile its patterns; on a busy page that can take longer than
    // Shiki's default half second, which would cut the line off and leave the rest of the block
    // tokenized from a broken state.
    tokenizeTimeLimit: TOKENIZE_TIME_LIMIT_MS,
    tokenizeMaxLineLength: MAX_HIGHLIGHTED_LINE,
  })
}
