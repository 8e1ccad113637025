import { describe, expect, it } from 'vitest'
import { clientInteractionType, clientStatusDot, listingStatusDot, readinessBadge } from './labels'
import { contactType, interestedStatus, interestLevel, outcome, withWhom } from './listing_groups'

// Stored values are foreign text: a value named like a member of every object is no table entry.
const memberNames = ['constructor', 'toString', '__proto__', 'hasOwnProperty', 'valueOf']

describe('label lookups', () => {
  it.each(memberNames)('show a stored %s as it is, in the fallback style', (value) => {
    expect(readinessBadge(value)).toEqual([value, 'info'])
    expect(listingStatusDot(value)).toBe('bg-icon-weak-base')
    expect(clientStatusDot(value)).toBe('bg-icon-weak-base')
    expect(contactType(value)).toBe(value)
    expect(clientInteractionType(value)).toBe(value)
    expect(withWhom(value)).toBe(value)
    expect(outcome(value)).toEqual([value, 'plain'])
    expect(interestLevel(value)).toEqual([value, 'plain'])
    expect(interestedStatus(value)).toEqual([value, 'info'])
  })

  it('still find the values of their tables', () => {
    expect(readinessBadge('hot')).toEqual(['🔥 Hot', 'critical'])
    expect(listingStatusDot('sold')).toBe('bg-icon-critical-base')
    expect(clientStatusDot('new')).toBe('bg-icon-info-base')
    expect(contactType('site_visit')).toBe('🏠 Khảo sát')
    expect(clientInteractionType('viewing')).toBe('🏠 Xem nhà')
    expect(withWhom('spouse')).toBe('Vợ/Chồng')
    expect(interestedStatus('lost')).toEqual(['Mất khách', 'critical'])
  })
})
