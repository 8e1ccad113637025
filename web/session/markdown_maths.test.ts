import { describe, expect, it } from 'vitest'
import { createMarkdownParser } from './markdown_parser'
import { layoutCost, MAX_BOX_DEPTH } from './markdown_maths'

const nested = (open: string, depth: number) => `${open}{`.repeat(depth) + 'x' + '}{y}'.repeat(depth)

async function shown(markdown: string): Promise<HTMLElement> {
  const host = document.createElement('div')
  host.innerHTML = await createMarkdownParser(async (code) => `<pre>${code}</pre>`).parse(markdown)
  return host
}

describe('formulas too costly to show', () => {
  it.each([
    ['fractions 25 deep, display', `$$${nested('\\frac', 25)}$$`],
    ['fractions 25 deep, display block', `$$\n${nested('\\frac', 25)}\n$$`],
    ['fractions 20 deep, inline', `see $${nested('\\frac', 20)}$ here`],
    ['display fractions 18 deep', `$${nested('\\dfrac', 18)}$`],
    ['scripts 30 deep', `$${'x^{'.repeat(30)}y${'}'.repeat(30)}$`],
    ['a large macro repeated', `$$\\def\\a{${'x'.repeat(500)}}${'\\a'.repeat(1000)}$$`],
    ['a macro doubling itself', `$\\def\\b#1{#1#1}${'\\b{'.repeat(16)}x${'}'.repeat(16)}$`],
  ])('%s shows as its source text', async (_name, markdown) => {
    const host = await shown(`${markdown}\n\nafter **it**`)
    const error = host.querySelector('.katex-error')
    expect(error?.getAttribute('title')).toMatch(/too/i)
    expect(markdown).toContain(error!.textContent)
    expect(host.querySelector('.katex')).toBeNull()
    expect(host.querySelector('strong')?.textContent).toBe('it')
  })

  it.each([
    ['fractions as deep as the bound', `$$${nested('\\frac', MAX_BOX_DEPTH)}$$`],
    [
      'an 8 × 8 matrix',
      `$$\\begin{pmatrix}${Array.from({ length: 8 }, () => Array.from({ length: 8 }, (_, i) => `a_{${i}}`).join('&')).join('\\\\')}\\end{pmatrix}$$`,
    ],
    ['a macro used a few times', `$\\def\\v{\\vec{v}}\\v+\\v=2\\v$`],
    ['a sum', '$$\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}$$'],
  ])('%s renders', async (_name, markdown) => {
    const host = await shown(markdown)
    expect(host.querySelector('.katex-error')).toBeNull()
    expect(host.querySelector('.katex math')).not.toBeNull()
  })

  it('measures how deep the boxes nest and how many elements there are', () => {
    const box = (inner: string) => `<span class="vlist-t vlist-t2"><span class="vlist-r">${inner}</span></span>`
    expect(layoutCost(`<span>${box(box('<svg><path d="M0"/></svg>'))}${box('x<br>')}</span>`)).toEqual({ depth: 2, elements: 10 })
  })
})
