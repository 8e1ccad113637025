import { describe, expect, it } from 'vitest'
import { billionsToVnd, formatBudgetAmounts, formatBudgetRange, formatDate, formatPrice, vndToBillions } from './format'

describe('formatPrice', () => {
  it.each([
    [3_000_000_000, '3 tỷ'],
    [2_500_000_000, '2.5 tỷ'],
    [1_999_000_000, '2.0 tỷ'],
    [1_150_000_000, '1.2 tỷ'], // half up on the exact decimal, not on 1.15's binary form
    [850_000_000, '850 triệu'],
    [15_500_000, '15.5 triệu'],
    [999_999_999, '1000.0 triệu'],
    [999_999, '999.999'],
    [1_234.5, '1.234,5'],
    [0, '0'],
    [Number.NaN, '—'],
  ])('%s → %s', (amount, text) => {
    expect(formatPrice(amount)).toBe(text)
  })
})

describe('formatDate', () => {
  it.each([
    [new Date(2024, 2, 5, 23, 59).getTime(), '05/03/2024'],
    [new Date(2024, 11, 31, 0, 0).toISOString(), '31/12/2024'],
    ['not a date', '—'],
    [undefined, '—'],
  ])('%s → %s', (value, text) => {
    expect(formatDate(value)).toBe(text)
  })
})

describe('money in billions', () => {
  it.each([
    [1.1, 1_100_000_000],
    [2.5, 2_500_000_000],
    [0.3, 300_000_000],
    [12.3456789, 12_345_678_900],
    [0.0000000005, 1],
    [0, 0],
  ])('%s tỷ is %s VND exactly', (billions, vnd) => {
    expect(billionsToVnd(billions)).toBe(vnd)
  })

  it('reads VND back as billions without float noise', () => {
    expect(vndToBillions(1_100_000_000)).toBe(1.1)
    expect(vndToBillions(2_300_000_000)).toBe(2.3)
  })
})

describe('customer budgets', () => {
  it.each([
    ['equal bounds', { min: 2_000_000_000, max: 2_000_000_000 }, '2.0 tỷ', '2 tỷ - 2 tỷ'],
    ['a range', { min: 1_500_000_000, max: 3_000_000_000 }, '1.5-3.0 tỷ', '1.5 tỷ - 3 tỷ'],
    ['from zero', { min: 0, max: 5_000_000_000 }, '0.0-5.0 tỷ', '0 - 5 tỷ'],
    ['equal only after rounding', { min: 1_040_000_000, max: 1_000_000_000 }, '1.0-1.0 tỷ', '1.0 tỷ - 1 tỷ'],
    ['under a billion', { min: 800_000_000, max: 1_200_000_000 }, '0.8-1.2 tỷ', '800 triệu - 1.2 tỷ'],
    ['a monthly rent', { min: 8_000_000, max: 12_500_000 }, '8 triệu - 12.5 triệu', '8 triệu - 12.5 triệu'],
    ['a rent from zero', { min: 0, max: 15_000_000 }, '0 - 15 triệu', '0 - 15 triệu'],
    ['no maximum', { min: 1_500_000_000 }, 'từ 1.5 tỷ', 'từ 1.5 tỷ'],
    ['no minimum', { max: 3_000_000_000, notes: 'vay 50%' }, 'đến 3.0 tỷ', 'đến 3 tỷ'],
    ['bounds that are not numbers', { min: 'hai tỷ', max: null }, '—', '—'],
    ['notes only', { notes: 'chưa rõ' }, '—', '—'],
    ['no budget', undefined, '—', '—'],
  ])('%s', (_name, budget, table, panel) => {
    expect(formatBudgetRange(budget)).toBe(table)
    expect(formatBudgetAmounts(budget)).toBe(panel)
  })
})
