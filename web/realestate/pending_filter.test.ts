import { describe, expect, it } from 'vitest'
import type { IncomingFilter } from './listings_controller'
import { incomingSummary } from './pending_filter'

describe('the summary of a filter handed to the listings tab', () => {
  it.each<[IncomingFilter, string]>([
    [{ district: 'Quận 7', maxPrice: 5_000_000_000 }, 'Quận 7, < 5 tỷ'],
    [{ category: 'rent', minArea: 60, location_type: 'mat_tien' }, 'Thuê, > 60m²'],
    [{ category: 'sale', maxPrice: 2_500_000_000 }, 'Bán, < 2.5 tỷ'],
    [{ location_type: 'hem_nho' }, ''],
  ])('%j', (filter, summary) => {
    expect(incomingSummary(filter)).toBe(summary)
  })
})
