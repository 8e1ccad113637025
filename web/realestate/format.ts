// Money and dates as every real-estate view shows them. Money is whole VND; editors take it in
// billions (tỷ), so the conversions go through exact decimals: 1.1 tỷ is 1,100,000,000, not
// 1,100,000,000.0000002.
import BigNumber from 'bignumber.js'
import type { DateTime } from './types'

const BILLION = 1_000_000_000
const MILLION = 1_000_000

function scaled(x: BigNumber, unit: string): string {
  return `${x.isInteger() ? x.toFixed(0) : x.toFixed(1, BigNumber.ROUND_HALF_UP)} ${unit}`
}

/** "3 tỷ", "2.5 tỷ", "850 triệu", "15.5 triệu", and below a million the digits grouped as in Vietnamese ("999.999"). */
export function formatPrice(amount: number): string {
  if (typeof amount !== 'number' || !Number.isFinite(amount)) return '—'
  const value = new BigNumber(amount)
  if (value.gte(BILLION)) return scaled(value.div(BILLION), 'tỷ')
  if (value.gte(MILLION)) return scaled(value.div(MILLION), 'triệu')
  return value.toFormat({ groupSeparator: '.', groupSize: 3, decimalSeparator: ',' })
}

const pad = (n: number) => String(n).padStart(2, '0')

/** The local date of a date-time as day/month/year ("05/03/2024"); "—" when there is none. */
export function formatDate(value: DateTime | null | undefined): string {
  if (value === undefined || value === null || value === '') return '—'
  const date = new Date(value)
  if (Number.isNaN(date.getTime())) return '—'
  return `${pad(date.getDate())}/${pad(date.getMonth() + 1)}/${date.getFullYear()}`
}

const dateTimeFormat = new Intl.DateTimeFormat('vi-VN', {
  day: '2-digit',
  month: '2-digit',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
})

/** The local time of day and date the Vietnamese way ("14:30 05/03/2024"); "—" when there is none. */
export function formatDateTime(value: DateTime | null | undefined): string {
  if (formatDate(value) === '—') return '—'
  return dateTimeFormat.format(new Date(value as DateTime))
}

/** Whole VND from an amount in billions, rounded half up. */
export function billionsToVnd(billions: number): number {
  if (!Number.isFinite(billions)) return 0
  // String() gives the shortest text that reads back as the same double, which is what the user typed.
  return new BigNumber(String(billions)).times(BILLION).integerValue(BigNumber.ROUND_HALF_UP).toNumber()
}

/** An amount of VND in billions, exactly as a decimal (2,500,000,000 → 2.5). */
export function vndToBillions(amount: number): number {
  if (!Number.isFinite(amount)) return 0
  return new BigNumber(amount).div(BILLION).toNumber()
}

/** The bounds of a budget tag that are numbers; undefined when there is no budget or neither bound is one. */
function budgetBounds(budget: unknown): { min?: number; max?: number } | undefined {
  if (!budget || typeof budget !== 'object' || Array.isArray(budget)) return undefined
  const bound = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : undefined)
  const min = bound((budget as { min?: unknown }).min)
  const max = bound((budget as { max?: unknown }).max)
  return min === undefined && max === undefined ? undefined : { min, max }
}

const billionsOneDecimal = (amount: number) => new BigNumber(amount).div(BILLION).toFixed(1, BigNumber.ROUND_HALF_UP)

/** Below this a non-zero amount would read "0.0 tỷ". */
const SMALLEST_IN_BILLIONS = 50_000_000

/**
 * A customer's budget in the customers table, in billions with one decimal: "2.0 tỷ" when both
 * bounds are equal, else "1.5-3.0 tỷ"; with one bound "từ 1.5 tỷ" or "đến 3.0 tỷ"; "—" without.
 * A monthly rent budget of a few million would read "0.0 tỷ", so such a budget is written as prices.
 */
export function formatBudgetRange(budget: unknown): string {
  const bounds = budgetBounds(budget)
  if (!bounds) return '—'
  const { min, max } = bounds
  const tiny = (amount?: number) => amount !== undefined && amount !== 0 && Math.abs(amount) < SMALLEST_IN_BILLIONS
  if (tiny(min) || tiny(max)) return formatBudgetAmounts(budget)
  if (max === undefined) return `từ ${billionsOneDecimal(min!)} tỷ`
  if (min === undefined) return `đến ${billionsOneDecimal(max)} tỷ`
  if (min === max) return `${billionsOneDecimal(min)} tỷ`
  return `${billionsOneDecimal(min)}-${billionsOneDecimal(max)} tỷ`
}

/** A customer's budget in the detail panel, each bound as a price: "1.5 tỷ - 3 tỷ", "từ 800 triệu", "đến 3 tỷ", "—". */
export function formatBudgetAmounts(budget: unknown): string {
  const bounds = budgetBounds(budget)
  if (!bounds) return '—'
  const { min, max } = bounds
  if (max === undefined) return `từ ${formatPrice(min!)}`
  if (min === undefined) return `đến ${formatPrice(max)}`
  return `${formatPrice(min)} - ${formatPrice(max)}`
}
