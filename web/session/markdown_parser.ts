// Markdown of messages to HTML: links that open outside the page, mathematics, and code blocks
// highlighted while the tokens are walked (which is why parsing answers a promise).
import { Marked, type Token, type Tokens } from 'marked'
import markedKatex from 'marked-katex-extension'
import { codeBlockLanguage, highlightToHtml } from './highlight/highlighter'

export interface MarkdownParser {
  parse(text: string): Promise<string>
}

export type Highlight = (code: string, language: string) => Promise<string>

const escapes: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => escapes[c])
}

/** An attribute value whose character references stay as written, the way the parser writes URLs. */
function escapeUrlAttribute(text: string): string {
  return text.replace(/&(?!#?\w+;)|[<>"']/g, (c) => escapes[c])
}

/** The URL as the parser's own link renderer encodes it; none when it cannot be encoded. */
export function encodeHref(href: string): string | undefined {
  try {
    return encodeURI(href).replace(/%25/g, '%')
  } catch {
    return undefined
  }
}

function renderLink(token: Tokens.Link): string {
  // The label as written, without its inline formatting: a link never renders nested markup.
  const label = escapeHtml(token.text)
  const href = encodeHref(token.href)
  if (href === undefined) return label
  const title = token.title ? ` title="${escapeHtml(token.title)}"` : ''
  return `<a href="${escapeUrlAttribute(href)}"${title} target="_blank" rel="noopener noreferrer">${label}</a>`
}

async function highlightBlock(token: Token, highlight: Highlight): Promise<void> {
  if (token.type !== 'code') return
  const code = token as Tokens.Code
  let html: string
  try {
    html = await highlight(code.text, codeBlockLanguage(code.lang))
  } catch (error) {
    // A grammar that fails to load leaves the block as plain code rather than losing the message.
    console.error('[Markdown] highlighting failed:', error)
    return
  }
  // The block becomes raw HTML so that the parser writes it out as it is.
  Object.assign(token, { type: 'html', block: true, pre: false, text: `${html}\n` })
}

export function createMarkdownParser(highlight: Highlight = highlightToHtml): MarkdownParser {
  const marked = new Marked()
  marked.use({ renderer: { link: renderLink } })
  marked.use(markedKatex({ throwOnError: false }))
  marked.use({ async: true, walkTokens: (token) => highlightBlock(token, highlight) })
  return { parse: (text) => marked.parse(text, { async: true }) }
}
