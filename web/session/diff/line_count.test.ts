import { describe, expect, it } from 'vitest'
import { lineCount } from './line_count'

describe('lineCount', () => {
  it.each([
    ['', 0],
    ['a', 1],
    ['a\n', 1],
    ['a\nb', 2],
    ['a\nb\n', 2],
    ['\n', 1],
    ['\n\n', 2],
  ])('%j holds %i lines', (text, lines) => {
    expect(lineCount(text)).toBe(lines)
  })
})
