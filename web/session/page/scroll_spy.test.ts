import { describe, expect, it } from 'vitest'
import { spyCurrent, stepTarget } from './scroll_spy'

describe('scroll spy', () => {
  const offsets = [0, 200, 200, 700, 1500]
  it.each([
    [-1, -1],
    [0, 0],
    [199, 0],
    [200, 2], // equal offsets: the last of them
    [699, 2],
    [700, 3],
    [100_000, 4],
  ])('at threshold %i the current element is %i', (threshold, expected) => {
    expect(spyCurrent(offsets.length, (index) => offsets[index], threshold)).toBe(expected)
  })

  it('reads only a few offsets of a long timeline', () => {
    let reads = 0
    const index = spyCurrent(1000, (i) => (reads++, i * 500), 250_100)
    expect(index).toBe(500)
    expect(reads).toBeLessThanOrEqual(11)
  })

  it('finds nothing in an empty timeline', () => {
    expect(spyCurrent(0, () => 0, 100)).toBe(-1)
  })
})

describe('stepping between turns', () => {
  const list = [{ id: 'a' }, { id: 'b' }, { id: 'c' }]
  it.each([
    ['b', 1, 'c'],
    ['b', -1, 'a'],
    ['c', 1, undefined],
    ['a', -1, undefined],
    [undefined, 1, 'a'],
    [undefined, -1, 'c'],
    ['gone', 1, 'a'],
  ])('from %s by %i leads to %s', (current, delta, expected) => {
    expect(stepTarget(list, current, delta)?.id).toBe(expected)
  })

  it('goes nowhere without turns', () => {
    expect(stepTarget([], 'a', 1)).toBeUndefined()
  })
})
