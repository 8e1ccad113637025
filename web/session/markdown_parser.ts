// Markdown of messages to HTML: links that open outside the page, mathematics, and code blocks
// highlighted while the tokens are walked (which is why parsing answers a promise).
//
// A text is rendered as a list of blocks, each the HTML of one or more top-level Markdown blocks, and
// each block is rendered once: a reply that streams in re-renders only its open last block, and a
// message shown again renders nothing. The HTML of all blocks in order is the HTML of the whole text.
import { Marked, type Token, type Tokens, type TokensList } from 'marked'
import { codeBlockLanguage, highlightToHtml } from './highlight/code_to_html'
import { anchorLexerRules, startingWith } from './markdown_anchored_rules'
import { escapes, escapeHtml, htmlTags, voidElements } from './markdown_html'
import { htmlCost, limitLineNesting, plainBlocks, TextBudget, tokenCost, type HtmlCost } from './markdown_budget'
import { mathsExtension, withFormulas } from './markdown_maths'

/** One rendered piece of a text: `key` names its source, so equal keys mean equal HTML. */
export interface MarkdownBlock {
  key: string
  html: string
}

export interface MarkdownParser {
  /** The HTML of the whole text. */
  parse(text: string): Promise<string>
  /**
   * The HTML of the text, block by block. A long text's first blocks are handed to `progress` as
   * they are ready (each time all blocks so far, which the answer then begins with).
   */
  render(text: string, progress?: (blocks: MarkdownBlock[]) => void): Promise<MarkdownBlock[]>
  /**
   * Whether a text has been rendered already: until then a text also waits for the parser, the maths
   * renderer and the highlighter to load, seconds on a busy machine. (Absent: always.)
   */
  loaded?(): boolean
}

export type Highlight = (code: string, language: string) => Promise<string>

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

/** How many elements the raw HTML leaves open (negative when it closes more than it opens). */
export function openElements(html: string): number {
  let depth = 0
  for (const { closing, name, selfClosing } of htmlTags(html)) {
    if (voidElements.has(name.toLowerCase())) continue
    if (closing) depth -= 1
    else if (!selfClosing) depth += 1
  }
  return depth
}

/**
 * Top-level tokens grouped into blocks that render on their own. An HTML block that leaves an
 * element open (a `<details>` around Markdown, say) takes the blocks up to the one that closes it,
 * since each block's HTML is parsed apart; blank space joins the block before it.
 */
export function groupBlocks(tokens: Token[]): Token[][] {
  const groups: Token[][] = []
  let open = 0
  for (const token of tokens) {
    const last = groups.at(-1)
    if (last && (open > 0 || token.type === 'space')) last.push(token)
    else groups.push([token])
    if (token.type === 'html') open = Math.max(0, open + openElements(token.raw))
  }
  return groups
}

/** The Markdown library as messages use it: links that open outside, and mathematics. */
export function configureMarked(marked: Marked): Marked {
  anchorLexerRules()
  marked.use({ renderer: { link: renderLink } })
  return marked.use(startingWith(mathsExtension(), '$'))
}

/**
 * A line that may define a reference link. A label holds no bracket, so each try stops at the next
 * one: the test stays linear however many lines start with "[".
 */
const referenceDefinition = /^ {0,3}\[(?:\\.|[^[\]\\])+\]:/m

/** How much more of a long text is lexed before its next finished blocks are handed on. */
const PROGRESS_CHARS = 24_000

/** How many texts' finished blocks are kept for texts that go on from them. */
const FINISHED_KEPT = 8

/** Ends the key of a block shown with its code not highlighted yet, so the highlighted one replaces it. */
const PLAIN_CODE = '\u0000plain'

/** At most this many characters of rendered HTML are kept for blocks that may come again. */
const BLOCK_CACHE_CHARS = 8_000_000

export function createMarkdownParser(highlight: Highlight = highlightToHtml): MarkdownParser {
  const marked = configureMarked(new Marked())

  // Rendered blocks by key with their cost to the page, oldest first; a hit moves to the end.
  const cache = new Map<string, { html: string; cost: HtmlCost }>()
  let cached = 0
  const remember = (key: string, html: string, cost: HtmlCost) => {
    cache.set(key, { html, cost })
    cached += key.length + html.length
    for (const [old, value] of cache) {
      if (cached <= BLOCK_CACHE_CHARS) break
      cache.delete(old)
      cached -= old.length + value.html.length
    }
  }

  type Rendered = MarkdownBlock & { cost: HtmlCost }

  /**
   * The block, with at most `formulas` of its formulas rendered; with `plain`, one holding code stands
   * in with its code not highlighted yet (and is not kept).
   */
  async function renderGroup(group: Token[], key: string, formulas: number, plain = false): Promise<Rendered> {
    const hit = cache.get(key)
    if (hit !== undefined) {
      cache.delete(key)
      cache.set(key, hit)
      return { key, ...hit }
    }
    if (plain && hasCode(group)) {
      // Highlighting marks the tokens as done, so the stand-in is written from a copy of them.
      const copy = structuredClone(group)
      await Promise.all(marked.walkTokens(copy, (token) => highlightBlock(token, (code) => highlight(code, 'text'))))
      const html = withFormulas(formulas, () => marked.parser(copy))
      return { key: key + PLAIN_CODE, html, cost: htmlCost(html) }
    }
    await Promise.all(marked.walkTokens(group, (token) => highlightBlock(token, highlight)))
    const html = withFormulas(formulas, () => marked.parser(group))
    const cost = htmlCost(html)
    remember(key, html, cost)
    return { key, html, cost }
  }

  // The cells and formulas of each block, counted once (a streaming reply's finished blocks stay the same objects).
  const tokenCosts = new WeakMap<Token[], { cells: number; formulas: number }>()
  function costOf(group: Token[]) {
    let cost = tokenCosts.get(group)
    if (!cost) tokenCosts.set(group, (cost = tokenCost(group, (tokens, visit) => marked.walkTokens(tokens, visit))))
    return cost
  }

  function hasCode(group: Token[]): boolean {
    let found = false
    marked.walkTokens(group, (token) => {
      found ||= token.type === 'code'
    })
    return found
  }

  // The finished blocks of the last texts lexed (a few, for replies that stream side by side): a text
  // that goes on from them is lexed from where they end, so each update of a streaming reply costs
  // what it adds, not the whole text again.
  let finished: { text: string; groups: Token[][] }[] = []

  function lexGroups(text: string, whole = false): { groups: Token[][]; finishedCount: number; links: TokensList['links'] } {
    const kept = whole ? undefined : finished.find((entry) => text.startsWith(entry.text))
    const tokens: TokensList = marked.lexer(kept ? text.slice(kept.text.length) : text)
    const hasLinks = Object.keys(tokens.links).length > 0
    // A reference defined further on changes the links before it: such a text is lexed whole.
    if (kept && hasLinks) return lexGroups(text, true)
    const fresh = groupBlocks(tokens)
    const groups = [...(kept?.groups ?? []), ...fresh]
    const raw = (list: Token[][]) =>
      list
        .flat()
        .map((token) => token.raw)
        .join('')
    // A block is finished once another follows it after a blank line and that one's first line is
    // complete (until then it may still turn out to be the next item of a list before it): text added
    // at the end can then only change the blocks from the last one on. Display maths may hold blank
    // lines, so nothing from an opening "$$" line that is not closed yet is finished. (Reference links
    // keep the text whole.)
    const opened = fresh.findIndex((group) => group.some((token) => token.type !== 'blockKatex' && /^\${1,2}\n/.test(token.raw)))
    let end = opened < 0 ? groups.length - 1 : Math.min(groups.length - 1, (kept?.groups.length ?? 0) + opened)
    while (end > 0 && (groups[end - 1].at(-1)?.type !== 'space' || !raw([groups[end]]).includes('\n'))) end--
    // Only where the blocks' sources add up to the text exactly is it known where they end.
    const known = !hasLinks && end > 0 && raw(groups) === text
    if (known) {
      const others = finished.filter((entry) => entry !== kept)
      finished = [{ text: raw(groups.slice(0, end)), groups: groups.slice(0, end) }, ...others].slice(0, FINISHED_KEPT)
    }
    return { groups, finishedCount: known ? end : 0, links: tokens.links }
  }

  /** The blocks of the groups, within the budget of what one text may ask of the page; the rest as plain text. */
  async function renderGroups(groups: Token[][], found: TokensList['links'], plain = false): Promise<MarkdownBlock[]> {
    // References are resolved while lexing, so a block that may use one depends on all of them.
    const links = Object.keys(found).length ? `\u0000${JSON.stringify(found)}` : ''
    const source = (list: Token[][]) =>
      list
        .flat()
        .map((token) => token.raw)
        .join('')
    const budget = new TextBudget()
    const planned: { group: Token[]; key: string; formulas: number }[] = []
    for (const group of groups) {
      const cost = costOf(group)
      const formulas = budget.takeTokens(cost)
      if (formulas === undefined) break
      const raw = source([group])
      const key = (links && raw.includes('[') ? raw + links : raw) + (formulas < cost.formulas ? `\u0000${formulas} formulas` : '')
      planned.push({ group, key, formulas })
    }
    const rendered = await Promise.all(planned.map(({ group, key, formulas }) => renderGroup(group, key, formulas, plain)))
    let kept = 0
    while (kept < rendered.length && budget.takeHtml(rendered[kept].cost)) kept++
    const blocks = rendered.slice(0, kept).map(({ key, html }) => ({ key, html }))
    return kept < groups.length ? [...blocks, ...plainBlocks(source(groups.slice(kept)))] : blocks
  }

  async function render(whole: string, progress?: (blocks: MarkdownBlock[]) => void): Promise<MarkdownBlock[]> {
    const text = limitLineNesting(whole)
    // A long text is lexed a piece longer at a time, and the blocks finished so far are handed on,
    // so that the page can insert them while the rest is parsed; then the whole text with its code
    // not highlighted yet, so that all of it can be read while the code is highlighted.
    // (Not where a reference link is defined: the blocks before it would change.)
    if (progress && text.length > 2 * PROGRESS_CHARS && !referenceDefinition.test(text)) {
      // Not for a reply that streams in: its code would flash plain at each update.
      const plain = !finished.some((entry) => text.startsWith(entry.text))
      let handed = 0
      for (
        let at = text.indexOf('\n\n', PROGRESS_CHARS);
        at > 0 && at < text.length - PROGRESS_CHARS;
        at = text.indexOf('\n\n', at + PROGRESS_CHARS)
      ) {
        const { groups, finishedCount, links } = lexGroups(text.slice(0, at + 2))
        if (finishedCount <= handed) continue
        handed = finishedCount
        progress(await renderGroups(groups.slice(0, finishedCount), links, plain))
      }
      const { groups, links } = lexGroups(text)
      const first = plain ? await renderGroups(groups, links, true) : []
      if (first.some((block) => block.key.endsWith(PLAIN_CODE))) progress(first)
      return renderGroups(groups, links)
    }
    const { groups, links } = lexGroups(text)
    return renderGroups(groups, links)
  }

  return {
    render,
    parse: async (text) => (await render(text)).map((block) => block.html).join(''),
  }
}
