import { describe, expect, it } from 'vitest'
import type { Message } from '../../client/types'
import { contextUsage, ringGeometry } from './context_usage_data'

const reply = (tokens: Record<string, unknown> | undefined, cost = 0, modelID = 'big'): Message =>
  ({ id: `msg_${Math.random()}`, sessionID: 's', role: 'assistant', providerID: 'p', modelID, cost, tokens }) as unknown as Message
const user = { id: 'msg_u', sessionID: 's', role: 'user', cost: 5 } as unknown as Message
const providers = [{ id: 'p', models: { big: { limit: { context: 1000 } }, nolimit: {}, zero: { limit: { context: 0 } } } }]

describe('contextUsage', () => {
  it.each<[string, Message[], { cost: string; usage?: { tokens: string; percentage: number | null } }]>([
    ['a session without replies', [user], { cost: '$0.00' }],
    [
      'the newest reply with tokens, skipping one with all counts 0; user messages cost nothing',
      [
        user,
        reply({ input: 200, output: 40, reasoning: 10, cache: { read: 1, write: 0 } }, 1.5),
        reply({ input: 0, output: 0 }, 0.25),
        user,
      ],
      { cost: '$1.75', usage: { tokens: '251', percentage: 25 } },
    ],
    ['missing counts count as 0', [reply({ output: 5 })], { cost: '$0.00', usage: { tokens: '5', percentage: 1 } }],
    ['a model without a known limit', [reply({ input: 10 }, 0, 'nolimit')], { cost: '$0.00', usage: { tokens: '10', percentage: null } }],
    ['a limit of 0 is unknown', [reply({ input: 10 }, 0, 'zero')], { cost: '$0.00', usage: { tokens: '10', percentage: null } }],
    [
      'above the limit',
      [reply({ input: 2500 }, 1234.5)],
      { cost: '$1,234.50', usage: { tokens: (2500).toLocaleString(), percentage: 250 } },
    ],
  ])('%s', (_name, messages, expected) => {
    expect(contextUsage(messages, providers)).toEqual(expected)
  })
})

describe('ringGeometry', () => {
  it('has radius 7 and circumference about 43.98 for a stroke of 2, offset about 32.99 at 25 %', () => {
    const ring = ringGeometry(25, 2)
    expect(ring.radius).toBe(7)
    expect(ring.circumference).toBeCloseTo(43.98, 2)
    expect(ring.offset).toBeCloseTo(32.99, 2)
  })

  it.each([
    [undefined, 1],
    [-5, 1],
    [250, 0],
  ])('clamps %s to a fraction %s of the circumference left', (percentage, left) => {
    const ring = ringGeometry(percentage as number | undefined, 3)
    expect(ring.offset / ring.circumference).toBeCloseTo(left)
  })
})
