import { describe, expect, it } from 'vitest'
import { limitLineNesting, MAX_LINE_NESTING, plainBlocks } from './markdown_budget'

describe('markers nested on one line', () => {
  const deep = (marker: string, extra = 5) => marker.repeat(MAX_LINE_NESTING + extra)
  const allowed = (marker: string) => marker.repeat(MAX_LINE_NESTING)
  const fence = '```'

  it.each([
    ['unordered, past the limit', `${deep('- ')}x`, `${allowed('- ')}\\${'- '.repeat(5)}x`],
    ['quotes, past the limit', `${deep('> ')}x`, `${allowed('> ')}\\${'> '.repeat(5)}x`],
    ['ordered: the dot takes the backslash', `intro\n${deep('1. ')}x`, `intro\n${allowed('1. ')}1\\.${' 1.'.repeat(4)} x`],
    ['at the limit: untouched', `${allowed('- ')}x`, `${allowed('- ')}x`],
    ['a thematic break of many stars: untouched', `${deep('* ')}`, `${deep('* ')}`],
    [
      'inside a fenced block: untouched',
      `${fence}\n${deep('- ')}x\n${fence}\n${deep('> ')}y`,
      `${fence}\n${deep('- ')}x\n${fence}\n${allowed('> ')}\\${'> '.repeat(5)}y`,
    ],
  ])('%s', (_name, text, expected) => {
    expect(limitLineNesting(text)).toBe(expected)
  })

  it('cuts plain text into blocks after a line, keeping every character', () => {
    const text = Array.from({ length: 2_000 }, (_, i) => `line ${i} <b>&</b>`).join('\n')
    const blocks = plainBlocks(text)
    expect(blocks.length).toBeGreaterThan(1)
    const host = document.createElement('div')
    host.innerHTML = blocks.map((b) => b.html).join('')
    expect(host.textContent).toBe(text)
    expect(host.querySelector('b')).toBeNull()
    for (const child of Array.from(host.children).slice(0, -1)) expect(child.textContent!.endsWith('\n')).toBe(true)
  })
})
