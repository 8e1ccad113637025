// Mathematics in messages, rendered in the Markdown worker with two bounds that the maths renderer
// does not keep itself. Its own `maxExpand` counts macro expansions but not their size, so a short
// formula that repeats a large macro expands to megabytes; and a formula it renders in milliseconds
// can cost the page seconds to lay out, since every level of nested boxes (a fraction in a fraction,
// a script on a script) multiplies the engine's layout work. A formula past either bound is shown as
// its source text, the way a formula that fails to parse is.
import katex, { type KatexOptions } from 'katex'
import type { MarkedExtension, Tokens } from 'marked'
import markedKatex from 'marked-katex-extension'
import { escapeHtml, htmlTags } from './markdown_html'

/**
 * Tokens the renderer may look at while it expands one formula's macros: every token it reads,
 * written or expanded, passes one look-up. Hand-written formulas stay far below.
 */
export const MAX_EXPANDED_TOKENS = 20_000

/** Boxes stacked within boxes (each fraction, script or root is one more). */
export const MAX_BOX_DEPTH = 10

/** Elements in one formula's HTML. */
export const MAX_ELEMENTS = 20_000

/** Macro definitions that count every look-up and refuse past the budget. */
function budgetedMacros(): NonNullable<KatexOptions['macros']> {
  let lookups = 0
  return new Proxy<NonNullable<KatexOptions['macros']>>(
    {},
    {
      getOwnPropertyDescriptor(target, name) {
        if (++lookups > MAX_EXPANDED_TOKENS) throw new katex.ParseError('The formula expands too far to be shown')
        return Reflect.getOwnPropertyDescriptor(target, name)
      },
    },
  )
}

/** How deep the formula's boxes nest and how many elements it has, from its HTML. */
export function layoutCost(html: string): { depth: number; elements: number } {
  // Each box the renderer stacks is a table-like element of class "vlist-t".
  const open: boolean[] = []
  let depth = 0
  let deepest = 0
  let elements = 0
  for (const { closing, name, attributes, selfClosing } of htmlTags(html)) {
    if (closing) {
      if (open.pop()) depth--
      continue
    }
    elements++
    if (selfClosing || name === 'br' || name === 'img') continue
    const box = /\bclass="[^"]*\bvlist-t\b/.test(attributes)
    open.push(box)
    if (box) deepest = Math.max(deepest, ++depth)
  }
  return { depth: deepest, elements }
}

/** The source as the renderer shows a formula it cannot render. */
function asSource(source: string, reason: string): string {
  return `<span class="katex-error" title="${escapeHtml(reason)}" style="color:#cc0000">${escapeHtml(source)}</span>`
}

/** The HTML of one formula, or its source text when it would cost too much. */
export function renderFormula(source: string, displayMode: boolean): string {
  const html = katex.renderToString(source, { throwOnError: false, displayMode, macros: budgetedMacros() })
  const cost = layoutCost(html)
  if (cost.depth > MAX_BOX_DEPTH) return asSource(source, 'The formula nests too deeply to be laid out')
  if (cost.elements > MAX_ELEMENTS) return asSource(source, 'The formula is too large to be laid out')
  return html
}

/** Formulas the renderer may still render; the ones after are shown as their source (see `withFormulas`). */
let formulasLeft = Infinity

/** Runs `render` with at most `allowed` formulas rendered, the rest shown as their source. */
export function withFormulas<T>(allowed: number, render: () => T): T {
  const before = formulasLeft
  formulasLeft = allowed
  try {
    return render()
  } finally {
    formulasLeft = before
  }
}

function formula(source: string, displayMode: boolean): string {
  if (formulasLeft <= 0) return asSource(source, 'The message holds too many formulas to show them all')
  formulasLeft--
  return renderFormula(source, displayMode)
}

/** Inline (`$…$`) and display (`$$…$$`) maths, rendered by `renderFormula`. */
export function mathsExtension(): MarkedExtension {
  const extension = markedKatex()
  return {
    ...extension,
    extensions: extension.extensions?.map((entry) => ({
      ...entry,
      renderer: (token: Tokens.Generic) => formula(token.text, token.displayMode) + (token.type === 'blockKatex' ? '\n' : ''),
    })),
  }
}
