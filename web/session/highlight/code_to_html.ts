// Code blocks of Markdown to highlighted HTML. Shiki's own core with the Oniguruma engine, the
// grammars of the language table and the Quenra theme, and nothing of the diff library: it runs in
// the Markdown worker, where the diff library's page code cannot load.
import { createHighlighterCore, type HighlighterCore } from 'shiki/core'
import { createOnigurumaEngine } from 'shiki/engine/oniguruma'
import { bundledLanguages, languageId } from './language_table'
import { QUENRA_THEME_NAME, quenraTheme } from './quenra_theme'

const TOKENIZE_TIME_LIMIT_MS = 5000
// Longer lines are shown unhighlighted, as in the diff and file views.
const MAX_HIGHLIGHTED_LINE = 1000

let highlighter: Promise<HighlighterCore> | undefined
const loading = new Map<string, Promise<void>>()

function shared(): Promise<HighlighterCore> {
  highlighter ??= createHighlighterCore({ themes: [quenraTheme], langs: [], engine: createOnigurumaEngine(import('shiki/wasm')) }).catch(
    (error) => {
      highlighter = undefined // asked for again with the next block
      throw error
    },
  )
  return highlighter
}

/**
 * The language of a code block from its info text: the grammar id of its first word when known,
 * else "text". An alias is loaded under its grammar's id, as the diff views load it, so that each
 * grammar is loaded once.
 */
export function codeBlockLanguage(info: string | undefined): string {
  const first = (info ?? '').trim().split(/\s+/)[0] ?? ''
  return (first && languageId(first)) || 'text'
}

async function ensureLanguage(core: HighlighterCore, lang: string): Promise<void> {
  if (lang === 'text' || core.getLoadedLanguages().includes(lang)) return
  let load = loading.get(lang)
  if (!load) {
    load = core.loadLanguage(bundledLanguages[lang]).finally(() => loading.delete(lang))
    loading.set(lang, load)
  }
  await load
}

/** Highlighted HTML of a code block with the Quenra theme (the language must be known or "text"). */
export async function highlightToHtml(code: string, language: string): Promise<string> {
  const core = await shared()
  const lang = language && Object.hasOwn(bundledLanguages, language) ? language : 'text'
  await ensureLanguage(core, lang)
  return core.codeToHtml(code, {
    lang,
    theme: QUENRA_THEME_NAME,
    tabindex: false,
    // The first lines of a grammar compile its patterns; on a busy machine that can take longer than
    // Shiki's default half second, which would cut the line off and leave the rest of the block
    // tokenized from a broken state.
    tokenizeTimeLimit: TOKENIZE_TIME_LIMIT_MS,
    tokenizeMaxLineLength: MAX_HIGHLIGHTED_LINE,
  })
}
