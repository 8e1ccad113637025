import { afterEach, describe, expect, it, vi } from 'vitest'
import { Identifier, timePart } from './identifier'

const hex = (id: string) => id.slice(4, 16)

afterEach(() => vi.useRealTimers())

describe('Identifier', () => {
  it('writes the time and counter as the low 48 bits, complemented for descending ids', () => {
    expect(timePart(1_700_000_000_000, 1, false)).toBe('bcfe56800001')
    expect(timePart(1_700_000_000_000, 1, true)).toBe('4301a97ffffe')
  })

  it('counts ids within one millisecond and starts again at 1 in the next', () => {
    vi.useFakeTimers({ now: 1_700_000_000_000, toFake: ['Date'] })
    const first = [Identifier.ascending('message'), Identifier.ascending('part'), Identifier.ascending('message')]
    vi.setSystemTime(1_700_000_000_001)
    const next = Identifier.ascending('part')
    expect(first.map(hex)).toEqual(['bcfe56800001', 'bcfe56800002', 'bcfe56800003'])
    expect(hex(next)).toBe('bcfe56801001')
  })

  it('sorts ascending ids as made and descending ids the other way, until the 48-bit window wraps', () => {
    vi.useFakeTimers({ now: 1_700_000_000_000, toFake: ['Date'] })
    const ascending = [Identifier.ascending('part'), Identifier.ascending('part')]
    const descending = [Identifier.descending('session'), Identifier.descending('session')]
    vi.setSystemTime(1_700_000_000_500)
    ascending.push(Identifier.ascending('part'))
    descending.push(Identifier.descending('session'))
    expect([...ascending].sort()).toEqual(ascending)
    expect([...descending].sort()).toEqual([...descending].reverse())
    // After 2^36 ms the time bits start over, so an id made just past the wrap sorts first.
    const wrap = 2 ** 36
    expect(timePart(wrap - 1, 1, false) > timePart(wrap, 1, false)).toBe(true)
    expect(timePart(wrap, 1, false)).toBe('000000000001')
  })

  it('has the kind prefix, 30 characters, hex time and a base-62 random part', () => {
    const id = Identifier.ascending('part')
    expect(id).toMatch(/^prt_[0-9a-f]{12}[0-9A-Za-z]{14}$/)
    expect(id).toHaveLength(30)
    expect(Identifier.ascending('part')).not.toBe(id)
  })

  it('returns a given id of the right kind and refuses one of another kind', () => {
    expect(Identifier.ascending('message', 'msg_given')).toBe('msg_given')
    expect(() => Identifier.ascending('message', 'ses_123')).toThrow('ID ses_123 does not start with msg')
    expect(() => Identifier.descending('pty', 'prt_1')).toThrow('ID prt_1 does not start with pty')
  })
})
