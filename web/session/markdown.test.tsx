import { cleanup, render } from '@solidjs/testing-library'
import { createSignal } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { Markdown } from './markdown'
import { auditMarkdown } from './markdown_audit'
import { hostileCases, legitimateMarkdown } from './markdown_hostile_cases'
import { createMarkdownParser, type MarkdownParser } from './markdown_parser'
import { MarkedProvider } from './renderers'
import { sanitizeMarkdown } from './sanitize_markdown'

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

describe('Markdown view', () => {
  afterEach(cleanup)

  function deferredParser() {
    const pending = new Map<string, (html: string) => void>()
    const value: MarkdownParser = { parse: (text) => new Promise((resolve) => pending.set(text, resolve)) }
    return { value, finish: (text: string, html: string) => pending.get(text)!(html) }
  }

  it('shows the last text even when an older parse finishes after it', async () => {
    const deferred = deferredParser()
    vi.doMock('./markdown_parser', () => ({ createMarkdownParser: () => deferred.value }))
    const [text, setText] = createSignal('first')
    const { container } = render(() => (
      <MarkedProvider>
        <Markdown text={text()} data-slot="answer" />
      </MarkedProvider>
    ))
    const root = container.querySelector('[data-component="markdown"]')!
    expect(root.getAttribute('data-slot')).toBe('answer')
    expect(root.innerHTML).toBe('')
    setText('second')
    await vi.waitFor(() => expect(() => deferred.finish('second', '<p>second</p>')).not.toThrow())
    await vi.waitFor(() => expect(root.innerHTML).toBe('<p>second</p>'))
    deferred.finish('first', '<p>first</p>')
    await new Promise((r) => setTimeout(r, 0))
    expect(root.innerHTML).toBe('<p>second</p>')
    vi.doUnmock('./markdown_parser')
  })

  it('removes a handler from the element that carries it and shows a remote image only when asked', async () => {
    const { container } = render(() => (
      <MarkedProvider>
        <Markdown text={'<b onclick="__xss()">bold</b>\n\n![chart](https://example.org/chart.png "Sales")'} />
      </MarkedProvider>
    ))
    const root = container.querySelector('[data-component="markdown"]')!
    await vi.waitFor(() => expect(root.querySelector('b')).not.toBeNull())
    expect(root.querySelector('b')!.getAttributeNames()).toEqual([])
    expect(root.querySelector('img')).toBeNull()
    const placeholder = root.querySelector<HTMLButtonElement>('[data-slot="markdown-remote-image"]')!
    expect(placeholder.textContent).toBe('Show image: chart')
    placeholder.click()
    const img = root.querySelector('img')!
    expect([img.getAttribute('src'), img.alt, img.title]).toEqual(['https://example.org/chart.png', 'chart', 'Sales'])
  })
})
