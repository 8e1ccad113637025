// WebKit's regular-expression engine tries a `^`-anchored pattern that it cannot compile at every
// position of the text before it gives up, where other engines stop after the first. The Markdown
// lexer matches its rules against the whole rest of the text at each block, so in WebKit lexing
// grew with the square of the text: a 100 KB message took a second. A sticky pattern is tried at its
// start position only, which is all that `^` allows anyway.
import { Lexer, type MarkedExtension, type TokenizerExtension } from 'marked'

/** A pattern matched only where the text starts, whatever its lastIndex was left at. */
class Anchored extends RegExp {
  exec(text: string): RegExpExecArray | null {
    this.lastIndex = 0
    return super.exec(text)
  }
}

/**
 * The setext-heading rule (a paragraph underlined with "=" or "-"): its pattern is long and lazy, and
 * WebKit's engine takes a millisecond on every paragraph it fails on. A heading's underline must come
 * before the paragraph's first blank line, so a paragraph without one is passed over at once.
 */
class SetextHeading extends Anchored {
  exec(text: string): RegExpExecArray | null {
    const blank = /\n[ \t]*\n/.exec(text)
    const paragraph = blank ? text.slice(0, blank.index + 1) : text
    if (!/\n {0,3}(?:=+|-+)[ \t]*(?:\n|$)/.test(paragraph)) return null
    return super.exec(text)
  }
}

/** How many capturing groups a pattern has. */
function captures(source: string): number {
  return new RegExp(`${source}|`).exec('')!.length - 1
}

/** Where the inline link rule's label ends: its lazy label, then "](". */
const LABEL_END = '*?)\\]\\('

/**
 * The inline link rule, matched as its label and then its destination. WebKit's engine runs the
 * whole rule only in its interpreter, at about a quarter of a millisecond a link, where it compiles
 * each half. The label half finds the shortest label followed by "](" (the whole rule's first try);
 * when the destination half matches right after it, that is the whole rule's match, groups and all;
 * otherwise a longer label may still fit, and the whole rule decides.
 */
class InlineLink extends Anchored {
  private readonly label: RegExp
  private readonly destination: RegExp

  // Methods that copy a pattern (`replace`, `matchAll`) copy the whole rule.
  static get [Symbol.species]() {
    return RegExp
  }

  /** The rule split in two, or `undefined` where its pattern is not the one this split expects. */
  static from(rule: RegExp): InlineLink | undefined {
    const at = rule.source.indexOf(LABEL_END)
    if (rule.flags !== '' || at < 0 || rule.source.indexOf(LABEL_END, at + 1) >= 0) return undefined
    const cut = at + LABEL_END.length
    const [label, destination] = [rule.source.slice(0, cut), rule.source.slice(cut)]
    if (captures(label) !== 1 || captures(destination) !== captures(rule.source) - 1 || /\\[1-9k]/.test(rule.source)) return undefined
    return new InlineLink(rule.source, label, destination)
  }

  private constructor(source: string, label: string, destination: string) {
    super(source, 'y')
    this.label = new RegExp(label, 'y')
    this.destination = new RegExp(destination, 'y')
  }

  exec(text: string): RegExpExecArray | null {
    this.label.lastIndex = 0
    const label = this.label.exec(text)
    if (!label) return null
    this.destination.lastIndex = label[0].length
    const destination = this.destination.exec(text)
    if (!destination) return super.exec(text)
    const match = [label[0] + destination[0], label[1], ...destination.slice(1)] as RegExpExecArray
    match.index = 0
    match.input = text
    match.groups = undefined
    return match
  }
}

/** True when `|` separates alternatives outside any group, where a leading `^` binds only the first. */
export function hasTopLevelAlternation(source: string): boolean {
  let depth = 0
  let inClass = false
  for (let i = 0; i < source.length; i++) {
    const c = source[i]
    if (c === '\\') i++
    else if (inClass) inClass = c !== ']'
    else if (c === '[') inClass = true
    else if (c === '(') depth++
    else if (c === ')') depth--
    else if (c === '|' && depth === 0) return true
  }
  return false
}

/** The same pattern, tried only at the start of the text; other patterns are returned as they are. */
export function anchored(rule: RegExp): RegExp {
  if (rule instanceof Anchored || !rule.source.startsWith('^') || /[gmy]/.test(rule.flags) || hasTopLevelAlternation(rule.source))
    return rule
  return new Anchored(rule.source, `${rule.flags}y`)
}

let done = false

/** Makes every anchored rule of the Markdown lexer sticky, once for the whole module. */
export function anchorLexerRules(): void {
  if (done) return
  done = true
  for (const group of Object.values(Lexer.rules) as Record<string, Record<string, unknown>>[]) {
    for (const rules of Object.values(group)) {
      for (const [name, rule] of Object.entries(rules)) {
        if (!(rule instanceof RegExp)) continue
        const sticky = anchored(rule)
        if (sticky !== rule && name.startsWith('lheading')) rules[name] = new SetextHeading(sticky.source, sticky.flags)
        else if (sticky !== rule && name === 'link') rules[name] = InlineLink.from(rule) ?? sticky
        else rules[name] = sticky
      }
    }
  }
}

/**
 * The extension with tokenizers that look no further when the text does not start with one of
 * `starts` (the maths extension's rules all start with "$", and it matches them against the whole
 * rest of the text too).
 */
export function startingWith(extension: MarkedExtension, starts: string): MarkedExtension {
  const codes = new Set(Array.from(starts, (c) => c.charCodeAt(0)))
  return {
    ...extension,
    extensions: extension.extensions?.map((entry) => {
      const tokenizer = (entry as TokenizerExtension).tokenizer
      if (!tokenizer) return entry
      return {
        ...entry,
        tokenizer(this: unknown, src: string, tokens: never) {
          return codes.has(src.charCodeAt(0)) ? tokenizer.call(this as never, src, tokens) : undefined
        },
      } as typeof entry
    }),
  }
}
