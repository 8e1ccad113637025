import { describe, expect, it } from 'vitest'
import { filterFromQuery, incomingSummary } from './pending_filter'

describe('a filter handed to the listings tab', () => {
  it.each([
    ['?district=Qu%E1%BA%ADn%207&maxPrice=5000000000', { district: 'Quận 7', maxPrice: 5_000_000_000 }, 'Quận 7, < 5 tỷ'],
    ['?category=rent&minArea=60&location_type=mat_tien', { category: 'rent', minArea: 60, location_type: 'mat_tien' }, 'Thuê, > 60m²'],
    ['?category=sale&maxPrice=2500000000', { category: 'sale', maxPrice: 2_500_000_000 }, 'Bán, < 2.5 tỷ'],
    ['?location_type=hem_nho', { location_type: 'hem_nho' }, ''],
    ['?category=buy&maxPrice=abc&minPrice=', undefined, undefined],
    ['', undefined, undefined],
  ])('%s', (query, filter, summary) => {
    const taken = filterFromQuery(new URLSearchParams(query))
    expect(taken).toEqual(filter)
    if (taken) expect(incomingSummary(taken)).toBe(summary)
  })
})
