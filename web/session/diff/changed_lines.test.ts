import { describe, expect, it } from 'vitest'
import { changedLineCount } from './changed_lines'

const lines = (word: string, n: number) => Array.from({ length: n }, (_, i) => `${word} line ${i + 1}`).join('\n') + '\n'
const big = lines('same', 50_000)

describe('changedLineCount', () => {
  it.each([
    ['the same text', big, big, 0],
    ['two empty texts', '', '', 0],
    ['a line added at the end', big, `${big}added\n`, 1],
    ['a line added at the start', big, `added\n${big}`, 1],
    ['one line changed in the middle', big, big.replace('same line 25000\n', 'other line 25000\n'), 2],
    ['a line that only grows', 'a\nb\nc\n', 'a\nbb\nc\n', 2],
    ['a text grown from nothing', '', 'a\nb\n', 2],
    ['a last line without its end', 'a\nb', 'a\nc', 2],
    ['a rewrite of every line', lines('old', 3), lines('new', 3), 6],
    ['a rewrite of a large file', lines('old', 50_000), lines('new', 50_000), 100_000],
  ])('%s', (_, before, after, expected) => {
    expect(changedLineCount(before, after)).toBe(expected)
  })
})
