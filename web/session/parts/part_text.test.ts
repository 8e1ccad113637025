import { describe, expect, it } from 'vitest'
import { codeFence } from '../tools/code_fence'
import { errorDiagnostics, mentionSpans, toolErrorText } from './part_text'
import { stripDirectory } from './strip_directory'

describe('mention spans', () => {
  const file = (start: number, end: number) => ({ source: { text: { start, end } } })
  const agent = (start: number, end: number) => ({ source: { start, end } })

  it('colours mentions and keeps every character once', () => {
    const text = 'look at @src/a.ts with @explore now'
    const spans = mentionSpans(text, [file(8, 17)], [agent(23, 31)])
    expect(spans).toEqual([
      { text: 'look at ' },
      { text: '@src/a.ts', type: 'file' },
      { text: ' with ' },
      { text: '@explore', type: 'agent' },
      { text: ' now' },
    ])
  })

  it('skips a range that starts inside one already taken', () => {
    const text = '@src/agent.ts done'
    const spans = mentionSpans(text, [file(0, 13)], [agent(5, 10)])
    expect(spans.map((span) => span.text).join('')).toBe(text)
    expect(spans).toEqual([{ text: '@src/agent.ts', type: 'file' }, { text: ' done' }])
  })

  it('clamps offsets past the end of the text', () => {
    expect(
      mentionSpans('abc', [file(1, 99)], [])
        .map((span) => span.text)
        .join(''),
    ).toBe('abc')
    expect(mentionSpans('abc', [file(50, 60)], [])).toEqual([{ text: 'abc' }])
  })
})

describe('tool error text', () => {
  it.each([
    ['Error: File not found: /x/y.txt', { title: 'File not found', message: '/x/y.txt' }],
    ['Permission denied: a: b', { title: 'Permission denied', message: 'a: b' }],
    ['A head that is thirty characters: detail', { message: 'A head that is thirty characters: detail' }],
    ['plain failure', { title: 'plain failure', message: '' }],
    [': leading separator', { message: ': leading separator' }],
  ])('%s', (error, expected) => {
    expect(toolErrorText(error)).toEqual(expected)
  })
})

describe('error diagnostics', () => {
  const at = (severity: number, line: number) => ({ severity, message: `m${line}`, range: { start: { line, character: 0 } } })
  it('keeps the first three errors of exactly that file', () => {
    const map = { '/p/a.ts': [at(1, 1), at(2, 2), at(1, 3), at(1, 4), at(2, 5), at(1, 6)], '/p/b.ts': [at(1, 9)] }
    expect(errorDiagnostics(map, '/p/a.ts').map((d) => d.message)).toEqual(['m1', 'm3', 'm4'])
    expect(errorDiagnostics(map, '/p/c.ts')).toEqual([])
    expect(errorDiagnostics(undefined, '/p/a.ts')).toEqual([])
  })
})

describe('stripDirectory', () => {
  it.each([
    ['', '/home/u', ''],
    ['/home/u/proj/src/', '', '/home/u/proj/src/'],
    ['/home/u/proj/src/', '/home/u/proj', '/src/'],
    ['/home/u/proj', '/home/u/proj', ''],
    ['see /home/u/proj/a.ts and /home/u/proj/b.ts', '/home/u/proj/', 'see /a.ts and /b.ts'],
    ['/home/user/x', '/home/u', '/home/user/x'],
    ['/home/u-old/x and /home/u/x', '/home/u', '/home/u-old/x and /x'],
    ['/home/uđ/x', '/home/u', '/home/uđ/x'],
  ])('%s without %s is %s', (text, directory, expected) => {
    expect(stripDirectory(text, directory)).toBe(expected)
  })
})

describe('code fence', () => {
  it('is longer than any backtick run inside', () => {
    expect(codeFence('command', '$ ls')).toBe('```command\n$ ls\n```')
    const output = '```ts\nx\n```\nthen ````` five'
    const fenced = codeFence('command', output)
    expect(fenced.startsWith('``````command\n')).toBe(true)
    expect(fenced.endsWith('\n``````')).toBe(true)
  })
})
