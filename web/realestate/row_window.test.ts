import { describe, expect, it } from 'vitest'
import { rowWindow } from './row_window'

const base = { scrollTop: 0, viewport: 400, offset: 100, rowHeight: 40, count: 5000, overscan: 5 }

describe('rowWindow', () => {
  it.each([
    ['the top, table below the filters', {}, { start: 0, end: 13 }],
    ['scrolled into the table', { scrollTop: 1100 }, { start: 20, end: 40 }],
    ['a view that ends inside a row', { scrollTop: 1110 }, { start: 20, end: 41 }],
    ['the end', { scrollTop: 100 + 5000 * 40 - 400 }, { start: 4985, end: 5000 }],
    ['past the end (a list that shrank)', { scrollTop: 400_000 }, { start: 4995, end: 5000 }],
    ['no rows', { count: 0 }, { start: 0, end: 0 }],
    ['a view not laid out yet', { viewport: 0 }, { start: 0, end: 5 }],
  ])('%s', (_, input, expected) => {
    expect(rowWindow({ ...base, ...input })).toEqual(expected)
  })
})
