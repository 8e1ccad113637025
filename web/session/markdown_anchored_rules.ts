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

/** Where the link rule's destination takes a URL without angle brackets, and what follows it. */
const BARE_DESTINATION = '(?!<)(?:'
const AFTER_BARE_DESTINATION = '|(?=\\)))'

/**
 * The inline link rule, matched as its label and then its destination. WebKit's engine runs the
 * whole rule only in its interpreter, at about a quarter of a millisecond a link, where it compiles
 * each half. The label half finds the shortest label followed by "](" (the whole rule's first try);
 * when the destination half matches right after it, that is the whole rule's match, groups and all;
 * otherwise a longer label may still fit, and the whole rule decides.
 *
 * The destination half still runs in the interpreter (a tenth of a millisecond), for the escapes and
 * nested parentheses a URL may hold. A plain destination, one whose URL is a run of characters
 * without either, is tried first: where its match holds no backslash and no "(", the URL's run ended
 * where the whole destination's would have, with no other way to go on, so both match alike.
 */
class InlineLink extends Anchored {
  private readonly label: RegExp
  private readonly destination: RegExp
  private readonly plainDestination: RegExp | undefined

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
    const start = destination.indexOf(BARE_DESTINATION)
    const end = destination.indexOf(AFTER_BARE_DESTINATION, start)
    this.plainDestination =
      start >= 0 && end >= 0 && destination.indexOf(BARE_DESTINATION, start + 1) < 0
        ? new RegExp(`${destination.slice(0, start)}(?!<)[^ \\t\\n\\x00-\\x1f\\\\()]+${destination.slice(end)}`, 'y')
        : undefined
  }

  private destinationAt(text: string, at: number): RegExpExecArray | null {
    if (this.plainDestination) {
      this.plainDestination.lastIndex = at
      const plain = this.plainDestination.exec(text)
      if (plain && !/[\\(]/.test(plain[0])) return plain
    }
    this.destination.lastIndex = at
    return this.destination.exec(text)
  }

  exec(text: string): RegExpExecArray | null {
    this.label.lastIndex = 0
    const label = this.label.exec(text)
    if (!label) return null
    const destination = this.destinationAt(text, label[0].length)
    if (!destination) return super.exec(text)
    // The label's match becomes the whole: its index and input are the whole rule's already.
    label[0] += destination[0]
    label.push(...destination.slice(1))
    return label
  }
}

/** Where a character next occurs in a text, searched again only once the scan has passed it. */
class NextIndex {
  private text = ''
  private found = -2

  constructor(private readonly char: string) {}

  from(text: string, at: number): number {
    if (text !== this.text) [this.text, this.found] = [text, -2]
    if (this.found !== -1 && this.found < at) this.found = text.indexOf(this.char, at)
    return this.found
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
  private readonly plainLink: RegExp | undefined

  /** The rule tried only where a match can start, or `undefined` where its pattern is not one this expects. */
  static from(rule: RegExp, starts: string, alternatives: string[]): CandidateScan | undefined {
    const written = topLevelAlternatives(rule.source)
    if (rule.flags !== 'g' || written.length !== alternatives.length || written.some((a, i) => !a.startsWith(alternatives[i])))
      return undefined
    return new CandidateScan(rule.source, starts, plainLinkCandidate(written[0], captures(rule.source)))
  }

  // Methods that copy a pattern (`replace`, `matchAll`) copy the whole rule.
  static get [Symbol.species]() {
    return RegExp
  }

  private constructor(source: string, starts: string, plainLink: RegExp | undefined) {
    super(source, 'g')
    this.atOne = new RegExp(source, 'y')
    this.starts = new RegExp(`[${starts}]`, 'g')
    this.plainLink = plainLink
  }

  private readonly tick = new NextIndex('`')
  private readonly close = new NextIndex(']')

  /** The pattern to try at `at`: the plain link's where a "[" has no backtick before its first "]". */
  private patternAt(text: string, at: number): RegExp {
    if (!this.plainLink || text[at] !== '[') return this.atOne
    const tick = this.tick.from(text, at)
    const close = this.close.from(text, at)
    return tick < 0 || (close >= 0 && close < tick) ? this.plainLink : this.atOne
  }

  exec(text: string): RegExpExecArray | null {
    for (let from = this.lastIndex; ;) {
      this.starts.lastIndex = from
      const start = this.starts.exec(text)
      if (!start) break
      const pattern = this.patternAt(text, start.index)
      pattern.lastIndex = start.index
      const match = pattern.exec(text)
      if (match) {
        this.lastIndex = pattern.lastIndex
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
/** The link alternative's code span in a label, and its groups as the whole rule numbers them. */
const LABEL_CODE_SPAN = '|(?<a>`+)[^`]+\\k<a>(?!`)'
const BLOCK_SKIP_GROUPS = '|(?<a>[^\\s\\S])()(?<b>[^\\s\\S])'

/**
 * The block-skip rule's link alternative for a label without a code span, with the whole rule's
 * groups (in an alternative that never matches), so its matches are the rule's own. Where a "[" has
 * no backtick before the first "]" after it, the label can hold no code span and ends at that "]"
 * either way; nothing else the rule matches starts with "[". It compiles where the rule (a back
 * reference, a look behind) runs in the interpreter, at a tenth of a millisecond a link.
 */
function plainLinkCandidate(link: string, groups: number): RegExp | undefined {
  if (link.split(LABEL_CODE_SPAN).length !== 2 || groups !== 3) return undefined
  return new RegExp(`(?:${link.replace(LABEL_CODE_SPAN, '')})${BLOCK_SKIP_GROUPS}`, 'y')
}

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

/**
 * The same pattern, tried only at the start of the text; other patterns (among them those with an
 * alternative that may match elsewhere) are returned as they are.
 */
export function anchored(rule: RegExp): RegExp {
  if (rule instanceof Anchored || /[gmy]/.test(rule.flags) || !topLevelAlternatives(rule.source).every((a) => a.startsWith('^')))
    return rule
  return new Anchored(rule.source, `${rule.flags}y`)
}

/** Where the text rule stops before a bare URL; both look behind, which only the interpreter runs. */
const TEXT_URL_STOPS = ['|(?<![a-zA-Z])(?:[hH][tT][tT][pP][sS]?|[fF][tT][pP]):\\/\\/', '|(?<![^\\s*_~(])www\\.']
/** Where one of those stops could hold, whatever comes before it; the longest is 8 characters. */
const URL_START = /(?:[hH][tT][tT][pP][sS]?|[fF][tT][pP]):\/\/|www\./
const URL_START_LENGTH = 8

/**
 * The inline text rule, which takes plain text up to where another rule may start. It stops before
 * a bare URL, which it finds by looking behind, so WebKit runs the whole rule in its interpreter at
 * every text token (some 50 µs for a line of prose). The rule without those stops compiles (5 µs):
 * where no URL could start within its match, the stops it lacks never held and it matched alike;
 * otherwise the whole rule decides.
 */
class InlineText extends Anchored {
  private readonly withoutUrls: RegExp

  static get [Symbol.species]() {
    return RegExp
  }

  /** The rule, or `undefined` where its pattern has not the stops this expects. */
  static from(rule: RegExp): InlineText | undefined {
    if (rule.flags !== 'y' || !TEXT_URL_STOPS.every((stop) => rule.source.split(stop).length === 2)) return undefined
    const withoutUrls = TEXT_URL_STOPS.reduce((source, stop) => source.replace(stop, ''), rule.source)
    return /\(\?<[=!]/.test(withoutUrls) ? undefined : new InlineText(rule.source, withoutUrls)
  }

  private constructor(source: string, withoutUrls: string) {
    super(source, 'y')
    this.withoutUrls = new RegExp(withoutUrls, 'y')
  }

  exec(text: string): RegExpExecArray | null {
    this.withoutUrls.lastIndex = 0
    const match = this.withoutUrls.exec(text)
    if (match) {
      const url = URL_START.exec(text.slice(0, match[0].length + URL_START_LENGTH))
      if (!url || url.index > match[0].length) return match
    }
    return super.exec(text)
  }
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
        else if (sticky !== rule && name === 'text' && group === Lexer.rules.inline) rules[name] = InlineText.from(sticky) ?? sticky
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
