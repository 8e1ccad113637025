import { Lexer, Marked } from 'marked'
import { describe, expect, it, vi } from 'vitest'
import { codeBlockLanguage } from './highlight/code_to_html'
import { anchored, hasTopLevelAlternation } from './markdown_anchored_rules'
import { configureMarked, createMarkdownParser, openElements, type MarkdownBlock } from './markdown_parser'

const fence = '```'

function parserWithFakeHighlight() {
  const highlight = vi.fn(async (code: string, language: string) => `<pre data-lang="${language}">${code}</pre>`)
  return { parser: createMarkdownParser(highlight), highlight }
}

/** The whole text parsed at once by the Markdown library, with the parser's configuration and code as `parserWithFakeHighlight` writes it. */
function libraryHtml(text: string): string {
  return configureMarked(new Marked())
    .use({ renderer: { code: ({ text: code, lang }) => `<pre data-lang="${codeBlockLanguage(lang)}">${code}</pre>\n` } })
    .parse(text, { async: false })
}

function anchor(html: string): HTMLAnchorElement {
  const host = document.createElement('div')
  host.innerHTML = html
  return host.querySelector('a')!
}

describe('links', () => {
  it.each([
    ['inline with title', '[docs](https://example.org/a "The docs")', 'https://example.org/a', 'The docs', 'docs'],
    ['inline without title', '[docs](https://example.org/a)', 'https://example.org/a', null, 'docs'],
    ['reference', '[docs][d]\n\n[d]: https://example.org/r "Ref"', 'https://example.org/r', 'Ref', 'docs'],
    ['automatic', '<https://example.org/x>', 'https://example.org/x', null, 'https://example.org/x'],
    ['bare URL', 'see https://example.org/y now', 'https://example.org/y', null, 'https://example.org/y'],
    ['label with emphasis shows its source', '[**bold** _it_](https://example.org)', 'https://example.org', null, '**bold** _it_'],
    [
      'quote in the title stays one attribute',
      '[a](https://example.org "say \\"hi\\" onclick=x")',
      'https://example.org',
      'say "hi" onclick=x',
      'a',
    ],
    ['quote in the URL is encoded', '[a](https://example.org/"onclick="x)', 'https://example.org/%22onclick=%22x', null, 'a'],
    ['non-ASCII URL percent-encoded', '[vi](https://example.org/nhà)', 'https://example.org/nh%C3%A0', null, 'vi'],
  ])('%s', async (_name, markdown, href, title, label) => {
    const html = await createMarkdownParser().parse(markdown)
    const links = document.createElement('div')
    links.innerHTML = html
    const a = links.querySelector('a[target]') as HTMLAnchorElement
    expect(a.getAttribute('href')).toBe(href)
    expect(a.getAttribute('title')).toBe(title)
    expect(a.textContent).toBe(label)
    expect(a.getAttributeNames().sort()).toEqual(['href', 'rel', 'target', ...(title === null ? [] : ['title'])].sort())
    expect([a.target, a.rel]).toEqual(['_blank', 'noopener noreferrer'])
  })

  it('renders only the label of a URL that cannot be encoded', async () => {
    const html = await createMarkdownParser().parse('[label](https://example.org/\ud800)')
    expect(anchor(html)).toBeNull()
    expect(html).toContain('label')
  })
})

describe('code blocks', () => {
  it.each([
    ['no info text', '', 'text'],
    ['unknown language', 'klingon', 'text'],
    ['known language followed by more words', 'ts title="a.ts" {1,3}', 'typescript'],
    ['alias', 'py', 'python'],
    ['language id', 'rust', 'rust'],
    ['case matters, as in the table', 'Python', 'text'],
  ])('%s', async (_name, info, language) => {
    const { parser, highlight } = parserWithFakeHighlight()
    const html = await parser.parse(`${fence}${info}\nlet x = 1\n${fence}\n\nafter`)
    expect(highlight).toHaveBeenCalledWith('let x = 1', language)
    expect(html).toContain(`<pre data-lang="${language}">let x = 1</pre>\n`)
    expect(html).toContain('<p>after</p>')
    expect(codeBlockLanguage(info)).toBe(language)
  })

  it('resolves only after every block, nested ones included, is highlighted', async () => {
    let release!: () => void
    const gate = new Promise<void>((r) => (release = r))
    const highlight = vi.fn(async (code: string) => {
      await gate
      return `<pre>${code}</pre>`
    })
    const parsing = createMarkdownParser(highlight).parse(`${fence}js\na\n${fence}\n\n- item\n\n  ${fence}\n  b\n  ${fence}\n`)
    let settled = false
    void parsing.then(() => (settled = true))
    await new Promise((r) => setTimeout(r, 10))
    expect(settled).toBe(false)
    release()
    const html = await parsing
    expect(highlight).toHaveBeenCalledTimes(2)
    expect(html).toContain('<pre>a</pre>')
    expect(html).toContain('<pre>b</pre>')
  })

  it('keeps a block as plain code when its grammar fails to load, and the message still renders', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const parser = createMarkdownParser(async () => {
      throw new Error('chunk failed')
    })
    const html = await parser.parse(`before\n\n${fence}ts\n<b>x</b>\n${fence}`)
    expect(html).toContain('<p>before</p>')
    expect(html).toContain('&lt;b&gt;x&lt;/b&gt;')
    expect(error).toHaveBeenCalled()
    error.mockRestore()
  })

  it('highlights with the Quenra theme and no tab stop on the block', async () => {
    const html = await createMarkdownParser().parse(`${fence}ts\nconst a = 1 // one\n${fence}`)
    expect(html).toMatch(/^<pre class="shiki Quenra" style="background-color:transparent;color:var\(--text-base\)"><code>/)
    expect(html).not.toContain('tabindex')
    expect(html).toContain('<span style="color:var(--syntax-comment)"> // one</span>')
  })
})

describe('mathematics', () => {
  it.each([
    ['single dollars inline', 'area $a^2$ here', '.katex:not(.katex-display .katex)', false],
    ['double dollars inline in display mode', 'sum $$x+y$$ here', '.katex-display', true],
    ['block between lines of two dollars', 'before\n\n$$\n\\frac{1}{2}\n$$\n\nafter', '.katex-display', true],
  ])('%s', async (_name, markdown, selector, display) => {
    const host = document.createElement('div')
    host.innerHTML = await createMarkdownParser().parse(markdown)
    expect(host.querySelector(selector)).not.toBeNull()
    expect(host.querySelector('math')!.getAttribute('display')).toBe(display ? 'block' : null)
  })

  it('shows the maths error and renders the rest', async () => {
    const host = document.createElement('div')
    host.innerHTML = await createMarkdownParser().parse('bad $\\frac{1}{$ and **fine**')
    expect(host.querySelector('.katex-error')?.getAttribute('title')).toMatch(/ParseError/)
    expect(host.querySelector('strong')?.textContent).toBe('fine')
  })

  it('leaves a dollar sign that follows no space as text', async () => {
    const html = await createMarkdownParser().parse('costs 5$ and 6$')
    expect(html).not.toContain('katex')
  })
})

describe('blocks', () => {
  it('renders a text as blocks whose HTML together is the whole, keeping an open HTML element with what it holds', async () => {
    const { parser } = parserWithFakeHighlight()
    const text = 'First\n\n<details>\n<summary>More</summary>\n\nInside **it**\n\n</details>\n\nLast [ref]\n\n[ref]: https://example.org'
    const blocks = await parser.render(text)
    expect(blocks.map((b) => b.html).join('')).toBe(libraryHtml(text))
    expect(blocks.map((b) => b.key.split('\u0000')[0].trim().split('\n')[0])).toEqual([
      'First',
      '<details>',
      'Last [ref]',
      '[ref]: https://example.org',
    ])
    expect(blocks[2].key).toContain('https://example.org')
  })

  it.each([
    ['<details>', 1],
    ['<div><br><img src=x></div>', 0],
    ['</div>', -1],
    ['<p title="a>b">', 1],
    ['<x-card/>', 0],
  ])('%s leaves %i elements open', (html, open) => expect(openElements(html)).toBe(open))
})

function inlineRule(group: 'normal' | 'gfm' | 'breaks' | 'pedantic', name: string): RegExp {
  return (Lexer.rules.inline as unknown as Record<string, Record<string, RegExp>>)[group][name]
}

/** Expects `rule` to match at the start of `text` as its pattern does, groups and all. */
function expectWrittenMatch(rule: RegExp, text: string) {
  const written = new RegExp(rule.source, rule.flags.replace('y', ''))
  const [got, expected] = [rule.exec(text), written.exec(text)]
  expect(got && { match: [...got], index: got.index, input: got.input }, `${rule.source.slice(0, 30)}: ${JSON.stringify(text)}`).toEqual(
    expected && { match: [...expected], index: expected.index, input: text },
  )
}

describe('anchored lexer rules', () => {
  it.each([
    ['^a|b', true],
    ['^(?:a|b)', false],
    ['^[|]x', false],
    ['^a\\|b', false],
    ['^(a)|(b)', true],
  ])('%s has top-level alternation: %s', (source, expected) => expect(hasTopLevelAlternation(source)).toBe(expected))

  it('matches only at the start, whatever an earlier match left behind, and leaves other patterns alone', () => {
    const rule = anchored(/^ab/)
    expect(rule.sticky).toBe(true)
    expect(rule.exec('abab')?.index).toBe(0)
    expect(rule.exec('xab')).toBeNull()
    expect(rule.exec('ab')?.[0]).toBe('ab')
    for (const other of [/^a|b/, /^a/g, /a/, /^a/m]) expect(anchored(other)).toBe(other)
    expect(anchored(/^a|^b/).exec('xb')).toBeNull()
  })

  it.each([
    ['[a](https://example.org)'],
    ['![image](pic.png "Title") after'],
    ['[a [nested [twice]]](u) and [b](v)'],
    ['[`code ](x)`](u)'],
    ['[a](<url with spaces>)'],
    ['[a](u(with(parens)))'],
    ["[a](u 'single') [b](v)"],
    ['[a](u\n"on the next line")'],
    // The shortest label's destination fails, a longer label's fits.
    ['[a](<b) c](d)'],
    ['[a](b c d) more](e)'],
    ['[a]( u )'],
    ['[a](\\(escaped\\))'],
    ['[no destination]'],
    ['[a](unclosed'],
    ['plain [a](u)'],
    // Destinations that a plain run of characters does not take.
    ['[a](u(v)w) x'],
    ['[a](u\\)v)'],
    ['[a](u (title)) x'],
    ['[a](u "t\\"") x'],
    ['[a](<u(v)>)'],
    ['[a](u\tv)'],
    ['[a](u\n) x'],
    ['[a](u)(v)'],
  ])('matches %j with the link rule as the library writes it', (text) => {
    configureMarked(new Marked())
    for (const group of ['normal', 'gfm', 'breaks', 'pedantic'] as const) expectWrittenMatch(inlineRule(group, 'link'), text)
  })

  it.each([
    ['words up to emphasis *x*'],
    ['see https://example.org now'],
    ['see Https://example.org and www.example.org'],
    ['ahttp://not.a.url then *x*'],
    ['(www.example.org) and _x_'],
    ['mail a@b.org or mailto:a@b.org'],
    ['two spaces  \nthen'],
    ['snake_case_words and `code`'],
    ['`ticks` ~~struck~~ text'],
    ['ends with www.'],
  ])('matches %j with the text and URL rules as the library writes them', (text) => {
    configureMarked(new Marked())
    // Without GitHub's extensions there is no URL rule.
    const rules = [
      ...(['normal', 'gfm', 'breaks', 'pedantic'] as const).map((g) => inlineRule(g, 'text')),
      inlineRule('gfm', 'url'),
      inlineRule('breaks', 'url'),
    ]
    for (const rule of rules) for (let at = 0; at < text.length; at++) expectWrittenMatch(rule, text.slice(at))
  })

  it('matches random texts of Markdown characters as the library writes its rules', () => {
    configureMarked(new Marked())
    const pieces = ['[', ']', '(', ')', '<', '>', '`', '\\', ' ', '\n', '\t', '"', "'", '*', '_', '~', '!', 'a', 'x', '.', '@', ':', '/']
    const words = ['http://', 'Https://', 'ftp://', 'www.', 'mailto:', 'a@b.co', 'e.org', '](', '  \n']
    let seed = 7
    const random = (n: number) => ((seed = (seed * 1103515245 + 12345) % 2 ** 31), seed % n)
    for (let round = 0; round < 1500; round++) {
      const text = Array.from({ length: random(24) }, () => (random(4) ? pieces[random(pieces.length)] : words[random(words.length)])).join(
        '',
      )
      for (const group of ['gfm', 'breaks'] as const) {
        for (const name of ['link', 'text', 'url']) expectWrittenMatch(inlineRule(group, name), text)
        const scan = inlineRule(group, 'blockSkip')
        const written = new RegExp(scan.source, scan.flags)
        for (let at = 0; at <= text.length; at++) {
          ;[scan.lastIndex, written.lastIndex] = [at, at]
          const [got, expected] = [scan.exec(text), written.exec(text)]
          expect(got && [...got, got.index, scan.lastIndex], JSON.stringify(text)).toEqual(
            expected && [...expected, expected.index, written.lastIndex],
          )
        }
      }
    }
  })

  it('finds what emphasis must not reach into as the library writes it, from wherever the scan stands', () => {
    configureMarked(new Marked())
    const texts = [
      'a [link](u) and `code *x*` and <span title="*">tag</span> and <not a tag and ``two `ticks`` and ` lone',
      '[a [nested]](u(v)) x\\`y` **z** [b](<c>) `unclosed',
      'no candidates at all, *just* words',
      '\\`escaped` then `real` then <a href="x">',
    ]
    for (const group of ['normal', 'gfm', 'breaks', 'pedantic'] as const) {
      const rule = (Lexer.rules.inline as unknown as Record<string, Record<string, RegExp>>)[group].blockSkip
      const written = new RegExp(rule.source, rule.flags)
      for (const text of texts) {
        // Every match in turn, and then from each position the lexer may set.
        const all = (pattern: RegExp) => {
          const found: unknown[] = []
          pattern.lastIndex = 0
          for (let match; (match = pattern.exec(text));) found.push([...match, match.index, pattern.lastIndex])
          for (let at = 0; at <= text.length; at++) {
            pattern.lastIndex = at
            const match = pattern.exec(text)
            found.push(match && [...match, match.index, pattern.lastIndex], pattern.lastIndex)
          }
          return found
        }
        expect(all(rule), `${group}: ${text}`).toEqual(all(written))
      }
    }
  })

  it('still finds setext headings, rules and tables', async () => {
    const html = await createMarkdownParser().parse('Title\n===\n\ntext\nSub\n---\n\npara\n\n---\n\n| a |\n|---|\n| 1 |\n\nnot\n\n===')
    const host = document.createElement('div')
    host.innerHTML = html
    expect([...host.children].map((e) => e.localName)).toEqual(['h1', 'h2', 'p', 'hr', 'table', 'p', 'p'])
    expect([...host.querySelectorAll('h1, h2, p')].map((e) => e.textContent)).toEqual(['Title', 'text\nSub', 'para', 'not', '==='])
  })
})

describe('a text that streams in', () => {
  const text = [
    '# Plan',
    'First paragraph with **bold** and `code`.',
    '- one\n- two\n\n  continued item',
    '```ts\nconst a = 1\n```',
    '| a | b |\n|---|---|\n| 1 | 2 |',
    '<details>\n<summary>More</summary>',
    'Inside',
    '</details>',
    'Title\n===',
    '$$\nx^2\n$$',
    'Last words',
  ].join('\n\n')

  it('renders every prefix as a parser that sees it whole does, lexing only from its last block on', async () => {
    const streaming = createMarkdownParser(async (code) => `<pre>${code}</pre>`)
    const lexed: number[] = []
    for (let end = 1; end <= text.length; end += 7) {
      const prefix = text.slice(0, end)
      const whole = createMarkdownParser(async (code) => `<pre>${code}</pre>`)
      const lex = vi.spyOn(Lexer, 'lex')
      const blocks = await streaming.render(prefix)
      lexed.push(lex.mock.calls[0][0].length)
      lex.mockRestore()
      expect(blocks, JSON.stringify(prefix)).toEqual(await whole.render(prefix))
    }
    // The whole text is lexed at first; by the end only what follows the last finished block.
    expect(lexed.at(-1)).toBeLessThan(20)
    expect(text.length).toBeGreaterThan(150)
  })

  // Texts whose blocks hold blank lines, or whose next characters change the block before them.
  it.each([
    ['display maths with blank lines', 'Before\n\n$$\na\n\nb\n$$\n\nafter'],
    ['display maths closed after three blocks', '$\nx\n\n- y\n\nz\n$\n\nafter $$\n\n$$\nnever closed\n\nstill text'],
    ['a fence with blank lines', `${fence}ts\na\n\n\nb\n${fence}\n\nafter`],
    ['HTML blocks', '<pre>\na\n\nb\n</pre>\n\n<!--\nc\n\nd\n-->\n\n<details>\n<summary>s</summary>\n\nin\n\n</details>\n\nafter'],
    ['lists that turn loose', '- a\n\n  b\n\n- c\n\n1. d\n\n2. e\n\n10) f\n\nafter'],
    ['indented code', '    code\n\n    more\n\nafter'],
    ['a table', '| a | b |\n|---|---|\n| 1 | 2 |\n\n| c |\n|---|\n\nafter'],
  ])('%s streamed one character at a time renders as the whole text does', async (_name, text) => {
    const { parser } = parserWithFakeHighlight()
    for (let end = 1; end <= text.length; end++) {
      const prefix = text.slice(0, end)
      const blocks = await parser.render(prefix)
      expect(blocks.map((block) => block.html).join(''), JSON.stringify(prefix)).toBe(libraryHtml(prefix))
    }
  })

  it('lexes again whole once a reference appears, and for a text that does not go on from the last', async () => {
    const streaming = createMarkdownParser(async (code) => `<pre>${code}</pre>`)
    const whole = () => createMarkdownParser(async (code) => `<pre>${code}</pre>`)
    for (const next of ['See [docs][d].\n\nMore', 'See [docs][d].\n\nMore\n\n[d]: https://example.org', 'Another text\n\nentirely']) {
      expect(await streaming.render(next)).toEqual(await whole().render(next))
    }
  })
})

describe('a long text', () => {
  const long = Array.from({ length: 700 }, (_, i) =>
    i % 40 === 0 ? `## Part ${i}\n\n\`\`\`ts\nconst part = ${i}\n\`\`\`` : `Paragraph ${i} with **bold** words, and more words. `.repeat(3),
  ).join('\n\n')

  it('hands on its first blocks as they are ready, each time a beginning of the answer but for code not highlighted yet', async () => {
    const { parser } = parserWithFakeHighlight()
    const handed: MarkdownBlock[][] = []
    const blocks = await parser.render(long, (first) => handed.push(first))
    expect(long.length).toBeGreaterThan(100_000)
    expect(handed.length).toBeGreaterThanOrEqual(3)
    for (const first of handed)
      first.forEach((block, i) => {
        if (!block.html.includes('<pre')) return expect(block).toEqual(blocks[i])
        // Plain code under a key of its own, so that the highlighted block replaces it.
        expect(block.key).not.toBe(blocks[i].key)
        expect(block.html).toBe(blocks[i].html.replace('data-lang="typescript"', 'data-lang="text"'))
      })
    expect(handed.at(-2)!.length).toBeLessThan(blocks.length)
    expect(handed.at(-1)!.length).toBe(blocks.length)
    expect(blocks).toEqual(await parserWithFakeHighlight().parser.render(long))
    expect(blocks.map((block) => block.html).join('')).toBe(libraryHtml(long))
  })

  it('hands on all its blocks while its code is still being highlighted', async () => {
    let release!: () => void
    const gate = new Promise<void>((r) => (release = r))
    const parser = createMarkdownParser(async (code, language) => {
      if (language !== 'text') await gate
      return `<pre data-lang="${language}">${code}</pre>`
    })
    const text = `${long}\n\nThe end.`
    const handed: MarkdownBlock[][] = []
    const answer = parser.render(text, (first) => handed.push(first))
    await vi.waitFor(() => expect(handed.at(-1)?.at(-1)?.html).toBe('<p>The end.</p>\n'), { timeout: 30_000 })
    release()
    expect((await answer).map((block) => block.html).join('')).toBe(libraryHtml(text))
    // A reply that streams on from it hands on no plain code, which would flash at each update.
    const more: MarkdownBlock[][] = []
    await parser.render(`${text}\n\n${fence}ts\nconst more = 1\n${fence}\n\nStill going`, (first) => more.push(first))
    expect(more.flat().some((block) => block.html.includes('data-lang="text"'))).toBe(false)
  })

  it('renders display maths that a cut between first blocks falls into as the whole text does', async () => {
    const maths = `$$\n${Array.from({ length: 6000 }, (_, i) => `x_{${i}}`).join('\n\n')}\n$$`
    const text = `${long}\n\n${maths}\n\nafter`
    const { parser } = parserWithFakeHighlight()
    const handed = vi.fn()
    const blocks = await parser.render(text, handed)
    expect(maths.length).toBeGreaterThan(48_000)
    expect(handed).toHaveBeenCalled()
    expect(blocks.map((block) => block.html).join('')).toBe(libraryHtml(text))
  })

  it('hands on the first blocks of a text of many lines starting with a bracket', async () => {
    const brackets = Array.from({ length: 30_000 }, (_, i) => `[item ${i} of a list`).join('\n')
    const handed = vi.fn()
    const blocks = await createMarkdownParser(async (code) => `<pre>${code}</pre>`).render(`${long}\n\n${brackets}`, handed)
    expect(brackets.length).toBeGreaterThan(150_000)
    expect(handed).toHaveBeenCalled()
    expect(blocks.at(-1)!.html).toContain('[item 29999 of a list')
  })

  it('hands on nothing early when a reference is defined', async () => {
    const handed = vi.fn()
    await createMarkdownParser(async (code) => `<pre>${code}</pre>`).render(`${long}\n\n[ref]: https://example.org`, handed)
    expect(handed).not.toHaveBeenCalled()
  })
})
