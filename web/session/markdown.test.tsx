import { cleanup, render } from '@solidjs/testing-library'
import { createSignal, Show } from 'solid-js'
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { Markdown } from './markdown'
import { auditMarkdown } from './markdown_audit'
import { LONG_TEXT_CHARS, MAX_BLOCK_ELEMENTS, MAX_CELLS, MAX_DEPTH, MAX_ELEMENTS, MAX_FORMULAS } from './markdown_budget'
import { costlyCases, hostileCases, legitimateMarkdown } from './markdown_hostile_cases'
import { createMarkdownParser, type MarkdownBlock, type MarkdownParser } from './markdown_parser'
import { MarkedProvider } from './renderers'
import { sanitizeMarkdown } from './sanitize_markdown'
import { WorkerTimeout } from './worker_requests'

const parser = createMarkdownParser()

async function renderSanitized(markdown: string): Promise<HTMLElement> {
  const host = document.createElement('div')
  host.append(sanitizeMarkdown(await parser.parse(markdown)))
  return host
}

describe('hostile Markdown', () => {
  it('holds enough cases', () => expect(hostileCases.length).toBeGreaterThanOrEqual(50))

  it.each(hostileCases.map((c) => [c.name, c] as const))('%s', async (_name, testCase) => {
    const host = await renderSanitized(testCase.markdown)
    expect(auditMarkdown(host)).toEqual([])
    for (const selector of testCase.keeps ?? []) expect(host.querySelector(selector), selector).not.toBeNull()
    if (testCase.text) expect(host.textContent).toContain(testCase.text)
  })

  it('holds through the mounted Markdown view, whole, streamed in steps and shown again from what was kept', async () => {
    const cases = [
      ...hostileCases,
      { name: 'legitimate', markdown: legitimateMarkdown, keeps: ['.katex-display', 'pre.shiki', 'a[target]'] },
    ]
    // Slices of inserting wait for the next frame, which this page without frames never draws.
    vi.stubGlobal('requestAnimationFrame', (run: () => void) => setTimeout(run, 0))
    for (const testCase of cases) {
      const [streamed, setStreamed] = createSignal('')
      const view = (text: () => string) => {
        const { container } = render(() => (
          <MarkedProvider>
            <Markdown text={text()} />
          </MarkedProvider>
        ))
        return { root: container.querySelector('[data-component="markdown"]')! }
      }
      // What a view must come to show: the whole text parsed at once and sanitized. (Long texts are
      // inserted in slices, a frame apart.)
      const shows = async (root: Element, text: string) => {
        const expected = document.createElement('div')
        expected.append(sanitizeMarkdown(await parser.parse(text)))
        await vi.waitFor(() => expect(root.innerHTML, `${testCase.name} at ${JSON.stringify(text)}`).toBe(expected.innerHTML), {
          interval: 5,
          timeout: 20_000,
        })
      }
      const whole = view(() => testCase.markdown)
      const growing = view(streamed)
      const { markdown } = testCase
      const step = Math.max(5, Math.ceil(markdown.length / 4))
      for (let end = step; end < markdown.length + step; end += step) {
        const prefix = markdown.slice(0, end)
        setStreamed(prefix)
        await shows(growing.root, prefix)
        expect(auditMarkdown(growing.root), `${testCase.name} at ${JSON.stringify(prefix)}`).toEqual([])
      }
      await shows(whole.root, markdown)
      const again = view(() => markdown)
      await shows(again.root, markdown)
      for (const { root } of [whole, growing, again]) {
        expect(root.getAttribute('data-failed'), testCase.name).toBeNull()
        expect(auditMarkdown(root), testCase.name).toEqual([])
        for (const selector of testCase.keeps ?? []) expect(root.querySelector(selector), `${testCase.name}: ${selector}`).not.toBeNull()
        if ('text' in testCase && testCase.text) expect(root.textContent).toContain(testCase.text)
      }
      cleanup()
    }
    vi.unstubAllGlobals()
  }, 120_000)

  it('keeps the maths, highlighted code and links that the renderers produce', async () => {
    const host = await renderSanitized(legitimateMarkdown)
    expect(auditMarkdown(host)).toEqual([])
    expect(host.querySelectorAll('.katex')).toHaveLength(2)
    expect(host.querySelector('.katex-display math[display="block"] annotation')?.textContent).toContain('\\sum')
    // The inline styles the maths layout needs pass, position-free.
    expect(host.querySelector('.katex-html [style*="height"]')).not.toBeNull()
    const code = host.querySelector('pre.shiki')!
    expect(code.getAttribute('style')).toContain('color:var(--text-base)')
    expect(code.querySelector('span[style*="var(--syntax-comment)"]')?.textContent).toContain('// the answer')
    const link = host.querySelector('a')!
    expect([link.getAttribute('href'), link.getAttribute('title'), link.target, link.rel]).toEqual([
      'https://example.org/docs',
      'Docs',
      '_blank',
      'noopener noreferrer',
    ])
  })

  it('keeps every class the maths renderer writes for common constructs', async () => {
    const formulas = [
      '\\frac{a}{b}',
      '\\sqrt[3]{x}',
      '\\overrightarrow{AB}',
      '\\cancel{5}',
      '\\begin{pmatrix}1&2\\\\3&4\\end{pmatrix}',
      '\\hat{x}_i^2',
      '\\left(\\sum x\\right)',
    ]
    for (const formula of formulas) {
      const raw = document.createElement('div')
      raw.innerHTML = await parser.parse(`$${formula}$`)
      const host = await renderSanitized(`$${formula}$`)
      const classes = (el: Element) => Array.from(el.querySelectorAll('[class]')).map((e) => e.getAttribute('class'))
      expect(classes(host), formula).toEqual(classes(raw))
    }
  })
})

describe('inline styles', () => {
  it.each([
    ['plain', 'position:fixed;z-index:9;background-image:url(https://example.org/t.png);height:1em'],
    ['escaped', 'posit\\ion:fixed;z-ind\\65x:9;background-image:u\\72l(https://example.org/t.png);height:1em'],
  ])('%s: nothing positioned or loaded stays, the rest does', (_name, style) => {
    const host = document.createElement('div')
    host.append(sanitizeMarkdown(`<div style="${style}">x</div>`))
    const element = host.firstElementChild as HTMLElement
    expect([element.style.position, element.style.zIndex, element.style.backgroundImage, element.style.height]).toEqual(['', '', '', '1em'])
  })
})

describe('frameset', () => {
  // Whole-document parsing turns each of these into a frameset document without a body.
  const framesets = [
    '<frameset>',
    '<FRAMESET cols="50%,50%"><FRAME src="javascript:__xss()"></FRAMESET>',
    '\n\n<frameset>',
    '<blockquote>\n<p><frameset></p>\n</blockquote>\n<p>quoted</p>',
    '<p><em><frameset></em> rest</p>',
    '<html><frameset></frameset></html>',
    '<!doctype html><frameset><frame src=x></frameset><p>after</p>',
    '<body><frameset onload=__xss()>',
  ]

  it.each(framesets)('%j gives a clean fragment through the sanitizer', (html) => {
    const fragment = sanitizeMarkdown(html)
    expect(fragment).toBeInstanceOf(DocumentFragment)
    const host = document.createElement('div')
    host.append(fragment)
    expect(auditMarkdown(host)).toEqual([])
    expect(host.querySelector('frameset, frame')).toBeNull()
    for (const text of ['quoted', 'rest', 'after']) if (html.includes(text)) expect(host.textContent).toContain(text)
  })

  it('gives a fragment for text that is not HTML at all', () => {
    for (const input of ['', 'plain', '<', '</p>', '\u0000<frameset>']) expect(sanitizeMarkdown(input)).toBeInstanceOf(DocumentFragment)
  })

  it('renders every frameset case through the Markdown view, beside a view that is fine', async () => {
    const cases = hostileCases.filter((c) => c.name.includes('frameset'))
    expect(cases.length).toBeGreaterThanOrEqual(5)
    const { container } = render(() => (
      <MarkedProvider>
        {cases.map((c) => (
          <Markdown text={c.markdown} data-case={c.name} />
        ))}
        <Markdown text="the rest of the **conversation**" data-case="rest" />
      </MarkedProvider>
    ))
    await vi.waitFor(() => expect(container.querySelector('[data-case="rest"] strong')).not.toBeNull())
    for (const c of cases) {
      const view = container.querySelector(`[data-case="${c.name}"]`)!
      await vi.waitFor(() => expect(view.textContent).toContain(c.text ?? ''))
      expect(view.getAttribute('data-failed'), c.name).toBeNull()
      expect(auditMarkdown(view)).toEqual([])
    }
    cleanup()
  })
})

describe('Markdown view', () => {
  afterEach(() => {
    cleanup()
    vi.doUnmock('./markdown_parser')
    vi.doUnmock('./markdown_worker?worker')
    vi.unstubAllGlobals()
  })

  /** A parser whose answers the test gives, one text at a time. */
  function deferredParser() {
    const asked: string[] = []
    const pending = new Map<string, (blocks: MarkdownBlock[]) => void>()
    const value: MarkdownParser = {
      parse: async () => '',
      render: (text) => {
        asked.push(text)
        return new Promise((resolve) => pending.set(text, resolve))
      },
    }
    const finish = (text: string, html: string) => pending.get(text)!([{ key: text, html }])
    vi.doMock('./markdown_parser', () => ({ createMarkdownParser: () => value }))
    return { asked, finish }
  }

  it('parses one text at a time, skips the texts superseded meanwhile and never shows an older one', async () => {
    const deferred = deferredParser()
    const [text, setText] = createSignal('first')
    const { container } = render(() => (
      <MarkedProvider>
        <Markdown text={text()} data-slot="answer" />
      </MarkedProvider>
    ))
    const root = container.querySelector('[data-component="markdown"]')!
    expect(root.getAttribute('data-slot')).toBe('answer')
    await vi.waitFor(() => expect(deferred.asked).toEqual(['first']))
    setText('second')
    setText('third')
    expect(root.innerHTML).toBe('')
    deferred.finish('first', '<p>first</p>')
    await vi.waitFor(() => expect(deferred.asked).toEqual(['first', 'third']))
    expect(root.innerHTML).toBe('<p>first</p>')
    deferred.finish('third', '<p>third</p>')
    await vi.waitFor(() => expect(root.innerHTML).toBe('<p>third</p>'))
  })

  it('shows its text as written at once while the worker still loads or when it is long, and the rendered text in its place', async () => {
    // A worker whose answers the test gives.
    const received: { id: number; text: string }[] = []
    let worker: { onmessage: ((event: { data: unknown }) => void) | null } | undefined
    class FakeWorker {
      onmessage: ((event: { data: unknown }) => void) | null = null
      onerror = null
      constructor() {
        worker = this
      }
      postMessage(message: { id: number; text: string }) {
        received.push(message)
      }
      terminate() {}
    }
    vi.stubGlobal('Worker', FakeWorker)
    vi.doMock('./markdown_worker?worker', () => ({ default: FakeWorker }))
    const answer = (text: string, html: string) =>
      worker!.onmessage!({ data: { id: received.find((m) => m.text === text)!.id, blocks: [{ key: text, html }] } })
    const text = '# Title\n\nfirst **line**\nsecond line'
    const [more, setMore] = createSignal(false)
    const [longText, setLongText] = createSignal('')
    const { container } = render(() => (
      <MarkedProvider>
        <Markdown text={text} data-case="cold" />
        <Show when={more()}>
          <Markdown text="later **text**" data-case="warm" />
        </Show>
        <Show when={longText()}>{(long) => <Markdown text={long()} data-case="long" />}</Show>
      </MarkedProvider>
    ))
    const root = container.querySelector('[data-case="cold"]')!
    expect([...root.children].map((e) => e.className)).toEqual(['markdown-plain'])
    expect(root.textContent).toBe(text)
    await vi.waitFor(() => expect(received).toHaveLength(1))
    answer(text, '<h1>Title</h1><p>first <strong>line</strong></p>')
    await vi.waitFor(() => expect(root.innerHTML).toBe('<h1>Title</h1><p>first <strong>line</strong></p>'))
    // Once the worker has answered, a new view waits for its answer: nothing is shown as written.
    setMore(true)
    await vi.waitFor(() => expect(received).toHaveLength(2))
    const warm = container.querySelector('[data-case="warm"]')!
    expect(warm.innerHTML).toBe('')
    answer('later **text**', '<p>later <strong>text</strong></p>')
    await vi.waitFor(() => expect(warm.innerHTML).toBe('<p>later <strong>text</strong></p>'))
    // A long text is shown as written at once all the same, as it takes the parser a while.
    const long = `${'A long answer with **words**.\n\n'.repeat(2_000)}The end.`
    expect(long.length).toBeGreaterThan(LONG_TEXT_CHARS)
    setLongText(long)
    const longView = container.querySelector('[data-case="long"]')!
    await vi.waitFor(() => expect(longView.textContent).toBe(long))
    expect(longView.querySelector('p, strong')).toBeNull()
    await vi.waitFor(() => expect(received).toHaveLength(3))
    answer(long, '<p>A long answer</p>')
    await vi.waitFor(() => expect(longView.innerHTML).toBe('<p>A long answer</p>'))
    vi.doUnmock('./markdown_worker?worker')
    vi.unstubAllGlobals()
  })

  it('keeps the blocks that did not change and shows a text again without parsing it', async () => {
    const parser = createMarkdownParser()
    const render_ = vi.fn((text: string) => parser.render(text))
    vi.doMock('./markdown_parser', () => ({ createMarkdownParser: () => ({ parse: parser.parse, render: render_ }) }))
    const [text, setText] = createSignal('Streaming **one**\n\nand tw')
    const view = () => (
      <MarkedProvider>
        <Markdown text={text()} />
      </MarkedProvider>
    )
    const first = render(view)
    const root = () => first.container.querySelector('[data-component="markdown"]')!
    await vi.waitFor(() => expect(root().querySelectorAll('p')).toHaveLength(2))
    const finished = root().querySelector('p')!
    setText('Streaming **one**\n\nand two\n\n- three')
    await vi.waitFor(() => expect(root().querySelector('li')?.textContent).toBe('three'))
    expect(root().querySelector('p')).toBe(finished)
    expect(root().querySelectorAll('p')[1].textContent).toBe('and two')
    // The open block grows in place: its nodes stay and take the new words.
    const open = root().querySelector('li')!
    const words = open.firstChild!
    setText('Streaming **one**\n\nand two\n\n- three and *four*')
    await vi.waitFor(() => expect(root().querySelector('li em')?.textContent).toBe('four'))
    expect([root().querySelector('li'), root().querySelector('li')!.firstChild]).toEqual([open, words])
    first.unmount()

    const parsed = render_.mock.calls.length
    const again = render(view)
    const shown = again.container.querySelector('[data-component="markdown"]')!
    // Inserted in slices of a few milliseconds each, so on a busy machine over more than one frame.
    await vi.waitFor(() => expect(shown.querySelector('li')?.textContent).toBe('three and four'))
    expect(render_).toHaveBeenCalledTimes(parsed)
  })

  it('shows a failure in its own place and leaves the views beside it alone', async () => {
    vi.doMock('./markdown_parser', () => ({
      createMarkdownParser: () => ({ parse: async () => '', render: async () => null as unknown as MarkdownBlock[] }),
    }))
    const { container } = render(() => (
      <MarkedProvider>
        <Markdown text="broken <b>text</b>" data-case="bad" />
        <p data-case="beside">beside</p>
      </MarkedProvider>
    ))
    const failed = await vi.waitFor(() => {
      const element = container.querySelector('[data-component="markdown"][data-failed="true"]')
      expect(element).not.toBeNull()
      return element!
    })
    expect(failed.querySelector('[data-slot="markdown-error"]')!.textContent).toContain('This text could not be shown')
    expect(failed.querySelector('[data-slot="markdown-source"]')!.textContent).toBe('broken <b>text</b>')
    expect(failed.querySelector('b')).toBeNull()
    expect(container.querySelector('[data-case="beside"]')).not.toBeNull()
  })

  it('removes a handler from the element that carries it and shows a remote image only when asked', async () => {
    const { container } = render(() => (
      <MarkedProvider>
        <Markdown text={'<b onclick="__xss()">bold</b>\n\n![chart](https://example.org/chart.png "Sales")'} />
      </MarkedProvider>
    ))
    const root = container.querySelector('[data-component="markdown"]')!
    // The blocks may come in more than one slice.
    await vi.waitFor(() => expect(root.querySelector('[data-slot="markdown-remote-image"]')).not.toBeNull())
    expect(root.querySelector('b')!.getAttributeNames()).toEqual([])
    expect(root.querySelector('img')).toBeNull()
    const placeholder = root.querySelector<HTMLButtonElement>('[data-slot="markdown-remote-image"]')!
    expect(placeholder.textContent).toBe('Show image: chart')
    placeholder.click()
    const img = root.querySelector('img')!
    expect([img.getAttribute('src'), img.alt, img.title]).toEqual(['https://example.org/chart.png', 'chart', 'Sales'])
  })
})

describe('a long text shown in pieces', () => {
  afterEach(() => {
    cleanup()
    vi.doUnmock('./markdown_parser')
    vi.unstubAllGlobals()
  })

  const filler = (length: number, tag: string) => {
    const paragraphs: string[] = []
    for (let i = 0, used = 0; used < length; i++) {
      const paragraph = `${tag} paragraph ${i}, with **bold** words and a [link](https://example.org/${i}).`
      paragraphs.push(paragraph)
      used += paragraph.length + 2
    }
    return paragraphs.join('\n\n')
  }
  // The parser cuts a long text where a blank line follows its first 24,000 characters: each text puts
  // a construct across that cut, or something at its end that changes a block shown before it.
  const across = (construct: string, end = 'The end.') =>
    `${filler(23_950, 'Before')}\n\n${construct}\n\n${filler(60_000, 'After')}\n\n${end}`
  const fence = '```'

  // The first long text through the view costs several times what the next ones do (seconds on a
  // quiet machine, more than a case's wait on a loaded one): paid here, once, outside those waits.
  beforeAll(async () => {
    vi.stubGlobal('requestAnimationFrame', (run: () => void) => setTimeout(run, 0))
    recordingParser()
    const text = across('Warm **up**')
    const { container } = render(() => (
      <MarkedProvider>
        <Markdown text={text} />
      </MarkedProvider>
    ))
    await vi.waitFor(() => expect(container.textContent).toContain('The end.'), { timeout: 150_000 })
    vi.unstubAllGlobals()
    cleanup()
    vi.doUnmock('./markdown_parser')
  }, 180_000)

  /** The real parser, recording the first blocks it hands on before its answer. */
  function recordingParser() {
    const handed: MarkdownBlock[][] = []
    vi.doMock('./markdown_parser', async (original) => {
      const real = await original<typeof import('./markdown_parser')>()
      const parser = real.createMarkdownParser(async (code) => `<pre>${code}</pre>`)
      return {
        ...real,
        createMarkdownParser: () => ({
          parse: parser.parse,
          render: (text: string, progress?: (blocks: MarkdownBlock[]) => void) =>
            parser.render(text, (blocks) => {
              handed.push(blocks)
              progress?.(blocks)
            }),
        }),
      }
    })
    return handed
  }

  const wholeHtml = async (text: string) => {
    const host = document.createElement('div')
    host.append(sanitizeMarkdown(await createMarkdownParser(async (code) => `<pre>${code}</pre>`).parse(text)))
    return host.innerHTML
  }

  it.each([
    ['a reference defined at the end', 'See [docs] early.', '[docs]: https://example.org/docs'],
    ['a reference defined in a quote at the end', 'See [quoted] early.', '> [quoted]: https://example.org/q'],
    ['a reference defined in a list item at the end', 'See [listed] early.', '- [listed]: https://example.org/l'],
    ['a fence with blank lines', `${fence}ts\nconst a = 1\n\n\n\nconst b = 2\n${fence}`],
    ['a loose list', '- one\n\n  still one\n\n- two\n\n- three'],
    ['display maths with blank lines', '$$\nx\n\n+ y\n$$'],
    ['an HTML element holding Markdown', '<details>\n<summary>More</summary>\n\nInside **it**\n\n</details>'],
    ['a setext heading', 'Title\n===\n\nSubtitle\n---'],
    ['an HTML comment with blank lines', '<!--\nhidden\n\nstill hidden\n-->'],
  ])(
    '%s ends as the whole text renders',
    async (_name, construct, end = 'The end.') => {
      vi.stubGlobal('requestAnimationFrame', (run: () => void) => setTimeout(run, 0))
      const handed = recordingParser()
      const text = across(construct, end)
      const { container } = render(() => (
        <MarkedProvider>
          <Markdown text={text} />
        </MarkedProvider>
      ))
      const root = container.querySelector('[data-component="markdown"]')!
      const expected = await wholeHtml(text)
      await vi.waitFor(() => expect(root.innerHTML === expected).toBe(true), { interval: 10, timeout: 40_000 })
      // Pieces came before the answer, or nothing was shown early where the text rules it out.
      if (!end.startsWith('[docs]')) expect(handed.length).toBeGreaterThan(0)
    },
    60_000,
  )

  /** A parser whose first pieces and answer the test gives. */
  function piecewiseParser() {
    const asked: {
      text: string
      progress?: (blocks: MarkdownBlock[]) => void
      resolve: (b: MarkdownBlock[]) => void
      reject: (e: Error) => void
    }[] = []
    vi.doMock('./markdown_parser', () => ({
      createMarkdownParser: () => ({
        parse: async () => '',
        render: (text: string, progress?: (blocks: MarkdownBlock[]) => void) =>
          new Promise<MarkdownBlock[]>((resolve, reject) => asked.push({ text, progress, resolve, reject })),
      }),
    }))
    return asked
  }
  const blocks = (...names: string[]) => names.map((name) => ({ key: name, html: `<p>${name}</p>` }))

  it.each([
    ['fails', new Error('The Markdown worker failed')],
    ['passes its time limit', new WorkerTimeout('Markdown', 5_000)],
  ])('ends showing the text plain, once, when the parser %s after the first pieces', async (_name, error) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const asked = piecewiseParser()
    const text = 'one\n\ntwo\n\nthree'
    const { container } = render(() => (
      <MarkedProvider>
        <Markdown text={text} />
      </MarkedProvider>
    ))
    const root = container.querySelector('[data-component="markdown"]')!
    await vi.waitFor(() => expect(asked).toHaveLength(1))
    asked[0].progress!(blocks('one', 'two'))
    await vi.waitFor(() => expect(root.innerHTML).toBe('<p>one</p><p>two</p>'))
    asked[0].reject(error)
    // As written, line breaks and all, in the view's plain-text blocks.
    await vi.waitFor(() => expect(root.querySelector('p')).toBeNull())
    expect([...root.children].map((e) => e.className)).toEqual(['markdown-plain'])
    expect(root.textContent).toBe(text)
    expect(root.getAttribute('data-failed')).toBeNull()
  })

  it('drops the pieces of a text that changed or a view that was removed while they came', async () => {
    const asked = piecewiseParser()
    const [text, setText] = createSignal('first text')
    const { container, unmount } = render(() => (
      <MarkedProvider>
        <Markdown text={text()} />
      </MarkedProvider>
    ))
    const root = container.querySelector('[data-component="markdown"]')!
    await vi.waitFor(() => expect(asked).toHaveLength(1))
    asked[0].progress!(blocks('first-a'))
    await vi.waitFor(() => expect(root.innerHTML).toBe('<p>first-a</p>'))
    // A streaming reply's next part: the older text's later pieces are stale.
    setText('second text')
    asked[0].progress!(blocks('first-a', 'first-b'))
    await new Promise((resolve) => setTimeout(resolve, 20))
    expect(root.innerHTML).toBe('<p>first-a</p>')
    asked[0].resolve(blocks('first-a', 'first-b', 'first-c'))
    await vi.waitFor(() => expect(asked).toHaveLength(2))
    asked[1].progress!(blocks('second-a'))
    asked[1].resolve(blocks('second-a', 'second-b'))
    await vi.waitFor(() => expect(root.innerHTML).toBe('<p>second-a</p><p>second-b</p>'))

    setText('third text')
    await vi.waitFor(() => expect(asked).toHaveLength(3))
    unmount()
    asked[2].progress!(blocks('third-a'))
    asked[2].resolve(blocks('third-a', 'third-b'))
    await new Promise((resolve) => setTimeout(resolve, 20))
    expect(root.innerHTML).toBe('<p>second-a</p><p>second-b</p>')
  })
})

describe('what one message may ask of the page', () => {
  afterEach(() => {
    cleanup()
    vi.unstubAllGlobals()
  })

  /** The elements put into `root` by each task: a mutation observer is told once after each task's script. */
  function elementsPerTask(root: Element): number[] {
    const tasks: number[] = []
    new MutationObserver((records) => {
      let added = 0
      for (const record of records)
        for (const node of Array.from(record.addedNodes))
          if (node.nodeType === Node.ELEMENT_NODE) added += 1 + (node as Element).querySelectorAll('*').length
      tasks.push(added)
    }).observe(root, { childList: true, subtree: true })
    return tasks
  }

  function depthOf(root: Element): number {
    let deepest = 0
    const walk = (element: Element, depth: number) => {
      deepest = Math.max(deepest, depth)
      for (const child of Array.from(element.children)) walk(child, depth + 1)
    }
    walk(root, 0)
    return deepest
  }

  const fence = '```'
  /** About 100 KB as a model writes it: 20 code blocks, 30 formulas, prose with links; nothing of it may be cut. */
  const ordinary = (() => {
    const parts = [`# An ordinary long answer`]
    for (let i = 0; i < 30; i++) {
      parts.push(i % 2 ? `Inline, $\\frac{a+${i}}{c}$, within a sentence.` : `$$\n\\sum_{i=1}^{${i}} i^2\n$$`)
      if (i < 20)
        parts.push(`${fence}ts\n${`export const area${i} = (r: number): number => Math.PI * r ** 2 // circle ${i}\n`.repeat(12)}${fence}`)
    }
    let text = parts.join('\n\n')
    while (text.length < 100_000)
      text += `\n\nThe listing in **Quận 1** was compared with [three others](https://example.org/${text.length}) nearby. `.repeat(3)
    return `${text}\n\nThe end of the answer.`
  })()

  // What must be shown plain: the part past the budget, in the view's plain-text blocks, or
  // (markers nested past the budget on one line) as text within the deepest item.
  it.each([
    ...costlyCases.map((c) => ({ ...c, plainBlocks: !c.name.includes('nested') })),
    { name: 'an ordinary 100 KB answer', markdown: ordinary, end: 'The end of the answer.', plainBlocks: false },
  ])(
    '$name: within the budgets, the rest plain, inserted in slices, and the same streamed',
    async ({ name, markdown, end, plainBlocks }) => {
      // Slices of inserting wait for the next frame, which this page without frames never draws.
      vi.stubGlobal('requestAnimationFrame', (run: () => void) => setTimeout(run, 0))
      const [streamed, setStreamed] = createSignal('')
      const { container } = render(() => (
        <MarkedProvider>
          <Markdown text={markdown} data-case="whole" />
          <Markdown text={streamed()} data-case="streamed" />
        </MarkedProvider>
      ))
      const whole = container.querySelector('[data-case="whole"]')!
      const tasks = elementsPerTask(whole)
      const expected = document.createElement('div')
      expected.append(sanitizeMarkdown(await parser.parse(markdown)))
      // The last slices may still be on their way after the end is in, and code is coloured after.
      // Serializing 450 KB of markup is itself slow here: the expected side is serialized once and the
      // view's side now and then, so the polling does not starve the slices it waits for.
      const expectedHtml = expected.innerHTML
      await vi.waitFor(() => expect(whole.innerHTML === expectedHtml, name).toBe(true), { interval: 500, timeout: 120_000 })
      expect(whole.textContent).toContain(end)

      const elements = whole.querySelectorAll('*').length
      expect(elements, name).toBeLessThanOrEqual(MAX_ELEMENTS)
      expect(depthOf(whole), name).toBeLessThanOrEqual(MAX_DEPTH)
      expect(whole.querySelectorAll('td, th').length, name).toBeLessThanOrEqual(MAX_CELLS)
      expect(whole.querySelectorAll('.katex').length, name).toBeLessThanOrEqual(MAX_FORMULAS)
      expect(Math.max(...tasks), name).toBeLessThanOrEqual(MAX_BLOCK_ELEMENTS)
      if (markdown.length > 50_000) expect(tasks.length, `${name}: inserted in slices`).toBeGreaterThan(1)
      const plain = whole.querySelectorAll('.markdown-plain')
      if (plainBlocks) expect(plain[plain.length - 1]?.textContent, name).toContain(end)
      else expect(plain, name).toHaveLength(0)
      if (name.includes('ordinary')) {
        expect(whole.querySelectorAll('.katex')).toHaveLength(30)
        expect(whole.querySelectorAll('pre.shiki')).toHaveLength(20)
      }
      expect(auditMarkdown(whole)).toEqual([])

      // Streamed in a few steps, the view ends the same.
      const streamedRoot = container.querySelector('[data-case="streamed"]')!
      const step = Math.ceil(markdown.length / 4)
      for (let at = step; at < markdown.length; at += step) {
        setStreamed(markdown.slice(0, at))
        await vi.waitFor(() => expect(streamedRoot.textContent!.length).toBeGreaterThan(0), { timeout: 60_000 })
      }
      setStreamed(markdown)
      const wholeHtml = whole.innerHTML
      await vi.waitFor(() => expect(streamedRoot.innerHTML === wholeHtml, name).toBe(true), { interval: 500, timeout: 120_000 })
    },
    300_000,
  )
})
