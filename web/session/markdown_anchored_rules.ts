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
    // The label's match becomes the whole: its index and input are the whole rule's already.
    label[0] += destination[0]
    label.push(...destination.slice(1))
    return label
  }
}

/**
 * The inline rule that finds what emphasis must not reach into (links, code spans, tags), scanned
 * through each paragraph. WebKit runs it only in its interpreter, which tries it at every character;
 * every match starts with "[", "`" or "<", so it is tried only there, from where the scan stands.
 */
class CandidateScan extends RegExp {
  private readonly atOne: RegExp
  private readonly starts: RegExp

  /** The rule tried only where a match can start, or `undefined` where its pattern is not one this expects. */
  static from(rule: RegExp, starts: string, alternatives: string[]): CandidateScan | undefined {
    const written = topLevelAlternatives(rule.source)
    if (rule.flags !== 'g' || written.length !== alternatives.length || written.some((a, i) => !a.startsWith(alternatives[i])))
      return undefined
    return new CandidateScan(rule.source, starts)
  }

  // Methods that copy a pattern (`replace`, `matchAll`) copy the whole rule.
  static get [Symbol.species]() {
    return RegExp
  }

  private constructor(source: string, starts: string) {
    super(source, 'g')
    this.atOne = new RegExp(source, 'y')
    this.starts = new RegExp(`[${starts}]`, 'g')
  }

  exec(text: string): RegExpExecArray | null {
    for (let from = this.lastIndex; ;) {
      this.starts.lastIndex = from
      const start = this.starts.exec(text)
      if (!start) break
      this.atOne.lastIndex = start.index
      const match = this.atOne.exec(text)
      if (match) {
        this.lastIndex = this.atOne.lastIndex
        return match
      }
      from = start.index + 1
    }
    this.lastIndex = 0
    return null
  }
}

/** The characters the block-skip rule's matches start with, and how its alternatives begin. */
const BLOCK_SKIP_STARTS = '[`<'
const BLOCK_SKIP_ALTERNATIVES = ['\\[', '(?<!`)()(?<b>`+)', '<']

/** A pattern's alternatives outside any group. */
function topLevelAlternatives(source: string): string[] {
  const alternatives: string[] = []
  let depth = 0
  let inClass = false
  let start = 0
  for (let i = 0; i < source.length; i++) {
    const c = source[i]
    if (c === '\\') i++
    else if (inClass) inClass = c !== ']'
    else if (c === '[') inClass = true
    else if (c === '(') depth++
    else if (c === ')') depth--
    else if (c === '|' && depth === 0) {
      alternatives.push(source.slice(start, i))
      start = i + 1
    }
  }
  return [...alternatives, source.slice(start)]
}

/** True when `|` separates alternatives outside any group, where a leading `^` binds only the first. */
export function hasTopLevelAlternation(source: string): boolean {
  return topLevelAlternatives(source).length > 1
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
        if (name === 'blockSkip' && group === Lexer.rules.inline) {
          rules[name] = CandidateScan.from(rule, BLOCK_SKIP_STARTS, BLOCK_SKIP_ALTERNATIVES) ?? rule
          continue
        }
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
