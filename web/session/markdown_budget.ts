// What one text may ask of the page. The page sanitizes, inserts and lays out what the parser hands
// it, and however finely that is sliced, one block is one task, and some markup costs the page far
// more than its size: a table's every cell, a formula's hundreds of boxes, lists nested thousands
// deep. Past these budgets the rest of the text is shown as plain text. The budgets are counted over
// the text's blocks in order, so a text shows the same whether it came whole or streamed in.
import type { Token, Tokens } from 'marked'
import { escapeHtml, htmlTags, voidElements } from './markdown_html'

/** Elements in the HTML of one text. */
export const MAX_ELEMENTS = 40_000
/** Elements in one block, which the page sanitizes and inserts in one task. */
export const MAX_BLOCK_ELEMENTS = 12_000
/** Elements nested within each other (a deep formula alone nests about 70). */
export const MAX_DEPTH = 128
/** Table cells in one text. */
export const MAX_CELLS = 6_000
/** Formulas in one text; the ones past it are shown as their source. */
export const MAX_FORMULAS = 150
/** Lists and quotes opened on one line ("- - - x", "> > x"); the markers past it are text. */
export const MAX_LINE_NESTING = 32

/**
 * A text this long takes the parser a while whatever it holds (most of a second on a busy machine):
 * an empty view shows it as written until its rendered blocks come.
 */
export const LONG_TEXT_CHARS = 48_000

/** Characters of plain text in one block, so a long rest is inserted a slice at a time. */
const PLAIN_CHARS = 8_000

/** Class of a block shown as plain text (kept by the sanitizer, wrapped by the style sheet). */
export const PLAIN_CLASS = 'markdown-plain'

export interface HtmlCost {
  elements: number
  depth: number
}

/** How many elements the HTML has and how deep they nest. */
export function htmlCost(html: string): HtmlCost {
  let depth = 0
  let deepest = 0
  let elements = 0
  for (const { closing, name, selfClosing } of htmlTags(html)) {
    if (closing) {
      depth = Math.max(0, depth - 1)
      continue
    }
    elements++
    if (!selfClosing && !voidElements.has(name.toLowerCase())) deepest = Math.max(deepest, ++depth)
  }
  return { elements, depth: deepest }
}

/** Table cells and formulas among the tokens. */
export function tokenCost(
  tokens: Token[],
  walk: (tokens: Token[], visit: (token: Token) => void) => void,
): { cells: number; formulas: number } {
  let cells = 0
  let formulas = 0
  walk(tokens, (token) => {
    if (token.type === 'table') {
      const table = token as Tokens.Table
      cells += table.header.length + table.rows.reduce((sum, row) => sum + row.length, 0)
    } else if (token.type === 'inlineKatex' || token.type === 'blockKatex') formulas++
  })
  return { cells, formulas }
}

/** The running totals of a text's blocks, taken in order. */
export class TextBudget {
  private elements = 0
  private cells = 0
  private formulas = 0

  /** Takes a block's cells and formulas: the formulas it may render, or `undefined` when its cells are past the budget. */
  takeTokens(cost: { cells: number; formulas: number }): number | undefined {
    if (this.cells + cost.cells > MAX_CELLS) return undefined
    this.cells += cost.cells
    const allowed = Math.max(0, Math.min(cost.formulas, MAX_FORMULAS - this.formulas))
    this.formulas += cost.formulas
    return allowed
  }

  /** Takes a rendered block; false when it is past the budget of elements. */
  takeHtml(cost: HtmlCost): boolean {
    if (cost.depth > MAX_DEPTH || cost.elements > MAX_BLOCK_ELEMENTS || this.elements + cost.elements > MAX_ELEMENTS) return false
    this.elements += cost.elements
    return true
  }
}

/** The source as plain-text blocks of a few thousand characters, cut after a line where one ends near the cut. */
export function plainBlocks(source: string): { key: string; html: string }[] {
  const blocks: { key: string; html: string }[] = []
  for (let at = 0; at < source.length;) {
    let end = Math.min(source.length, at + PLAIN_CHARS)
    if (end < source.length) {
      const line = source.lastIndexOf('\n', end)
      if (line > at + PLAIN_CHARS / 2) end = line + 1
    }
    const piece = source.slice(at, end)
    blocks.push({ key: `\u0000plain\u0000${piece}`, html: `<div class="${PLAIN_CLASS}">${escapeHtml(piece)}</div>` })
    at = end
  }
  return blocks
}

/** A list or quote marker with the blank after it. */
const marker = '(?:[-+*]|\\d{1,9}[.)])(?:[ \\t]+|$)|>[ \\t]*'
const nestingMarker = new RegExp(marker, 'y')
const deepLine = new RegExp(`(?:${marker}){${MAX_LINE_NESTING + 1}}`, 'm')
const thematicBreak = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/
const fenceLine = /^ {0,3}(`{3,}|~{3,})/

/**
 * The text with the list and quote markers past `MAX_LINE_NESTING` on any line escaped, so they are
 * shown as text. (The parser nests each marker in the one before it, a parse of its own for each
 * level: a line of thousands of them took seconds and overran the stack.)
 */
export function limitLineNesting(text: string): string {
  if (!deepLine.test(text)) return text
  let out = ''
  let from = 0
  // Code is shown as written: a line of a fenced block is never escaped.
  let fence: string | undefined
  for (let start = 0; start < text.length;) {
    const newline = text.indexOf('\n', start)
    const end = newline < 0 ? text.length : newline
    const line = text.slice(start, end)
    const fenceMark = fenceLine.exec(line)?.[1]
    if (fence) {
      if (fenceMark && fenceMark[0] === fence[0] && fenceMark.length >= fence.length && !line.trim().slice(fenceMark.length))
        fence = undefined
    } else if (fenceMark) fence = fenceMark
    else {
      let at = line.length - line.trimStart().length
      let markers = 0
      nestingMarker.lastIndex = at
      while (markers <= MAX_LINE_NESTING && nestingMarker.test(line)) {
        markers++
        if (markers <= MAX_LINE_NESTING) at = nestingMarker.lastIndex
      }
      if (markers > MAX_LINE_NESTING && !thematicBreak.test(line)) {
        // A backslash escapes punctuation only: an ordered item's number keeps it, its "." takes it.
        const escapeAt = start + at + (/^\d+/.exec(line.slice(at))?.[0].length ?? 0)
        out += text.slice(from, escapeAt) + '\\'
        from = escapeAt
      }
    }
    start = end + 1
  }
  return out + text.slice(from)
}
