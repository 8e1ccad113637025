import { describe, expect, it } from 'vitest'
import type { Message, Part } from '../../client/types'
import { characterCounts, contextBreakdown, contextStats, systemPromptOf } from './context_stats'

const user = (id: string, extra: Record<string, unknown> = {}) =>
  ({ id, role: 'user', sessionID: 's', time: { created: 1 }, ...extra }) as unknown as Message
const reply = (id: string, extra: Record<string, unknown> = {}) =>
  ({ id, role: 'assistant', sessionID: 's', time: { created: 2 }, ...extra }) as unknown as Message
const tokens = (input: number, output = 0, reasoning = 0, read = 0, write = 0) => ({ input, output, reasoning, cache: { read, write } })
const x = (n: number) => 'x'.repeat(n)

const providers = [
  {
    id: 'acme',
    name: 'Acme',
    models: { big: { name: 'Big One', limit: { context: 1000 } }, nameless: { name: '', limit: { context: 0 } } },
  },
]

describe('context statistics', () => {
  it('take the last reply that used tokens, its model and limit, and sum the cost of every reply', () => {
    const messages = [
      user('m1'),
      reply('m2', { providerID: 'acme', modelID: 'big', cost: 0.25, tokens: tokens(100, 20, 5, 50, 25) }),
      user('m3'),
      reply('m4', { providerID: 'acme', modelID: 'big', cost: 1.5, tokens: tokens(0) }),
    ]
    expect(contextStats(messages, [], providers)).toMatchObject({
      last: { id: 'm2' },
      providerName: 'Acme',
      modelName: 'Big One',
      limit: 1000,
      total: 200,
      usage: 20,
      tokens: { input: 100, output: 20, reasoning: 5, cacheRead: 50, cacheWrite: 25 },
      cost: 1.75,
      counts: { all: 4, user: 2, assistant: 2 },
    })
  })

  it.each([
    [
      'a model missing from the catalogue',
      { providerID: 'gone', modelID: 'm' },
      { providerName: 'gone', modelName: 'm', limit: undefined, usage: undefined },
    ],
    [
      'a model without a name and with a zero limit',
      { providerID: 'acme', modelID: 'nameless' },
      { providerName: 'Acme', modelName: 'nameless', limit: 0, usage: undefined },
    ],
  ])('show raw ids and no usage for %s', (_name, ids, expected) => {
    expect(contextStats([reply('m1', { ...ids, tokens: tokens(10) })], [], providers)).toMatchObject(expected)
  })

  it('have no last usage without a reply that used tokens', () => {
    const stats = contextStats([user('m1'), reply('m2', { tokens: tokens(0) })], [], providers)
    expect([stats.last, stats.total, stats.cost]).toEqual([undefined, undefined, 0])
  })

  it.each([
    [
      'the last visible message with a prompt',
      [user('a', { system: ' first ' }), user('b', { system: '  second\n' }), user('c')],
      'second',
    ],
    ['none when that prompt is only blanks', [user('a', { system: 'first' }), user('b', { system: '   ' })], undefined],
    ['an empty prompt counts as none given', [user('a', { system: 'first' }), user('b', { system: '' })], 'first'],
    ['none without messages', [], undefined],
  ])('system prompt: %s', (_name, messages, expected) => {
    expect(systemPromptOf(messages)).toBe(expected)
  })
})

describe('context breakdown', () => {
  // Hand-counted: system 40 chars → 10 tokens; user 100 + 8 (a file mention) → 27; assistant
  // 30 + 10 (reasoning) → 10; tool 2 keys × 16 + 20 output → 13; together 60 tokens.
  const messages = [user('u1', { system: x(40) }), reply('a1')]
  const parts: Record<string, Part[]> = {
    u1: [
      { id: 'p1', type: 'text', text: x(100) },
      { id: 'p2', type: 'file', source: { text: { value: x(8) } } },
      { id: 'p3', type: 'agent' },
    ] as unknown as Part[],
    a1: [
      { id: 'p4', type: 'text', text: x(30) },
      { id: 'p5', type: 'reasoning', text: x(10) },
      { id: 'p6', type: 'tool', state: { status: 'completed', input: { a: 1, b: 2 }, output: x(20) } },
      { id: 'p7', type: 'tool', state: { status: 'running', input: {}, output: x(400) } },
    ] as unknown as Part[],
  }
  const chars = characterCounts(messages, (id) => parts[id], x(40))

  it('counts characters by origin', () => {
    expect(chars).toEqual({ system: 40, user: 108, assistant: 40, tool: 52 })
  })

  it.each([
    [
      'keeps the estimates when they fit and calls the rest "other"',
      200,
      [
        ['system', 10, '5%'],
        ['user', 27, '13.5%'],
        ['assistant', 10, '5%'],
        ['tool', 13, '6.5%'],
        ['other', 140, '70%'],
      ],
    ],
    [
      'scales the estimates down when they exceed the input',
      30,
      [
        ['system', 5, '16.7%'],
        ['user', 13, '43.3%'],
        ['assistant', 5, '16.7%'],
        ['tool', 6, '20%'],
        ['other', 1, '3.3%'],
      ],
    ],
    [
      'leaves out "other" when the estimates fill the input exactly',
      60,
      [
        ['system', 10, '16.7%'],
        ['user', 27, '45%'],
        ['assistant', 10, '16.7%'],
        ['tool', 13, '21.7%'],
      ],
    ],
    ['is empty for an input of 0', 0, []],
  ])('%s', (_name, input, expected) => {
    expect(contextBreakdown(chars, input).map((s) => [s.key, s.tokens, s.percent])).toEqual(expected)
  })

  it('drops origins with no tokens and counts a pending call by its raw text and a failed one by its error', () => {
    const toolOnly = characterCounts(
      [reply('a')],
      () =>
        [
          { type: 'tool', state: { status: 'pending', input: {}, raw: x(8) } },
          { type: 'tool', state: { status: 'error', input: { q: 1 }, error: x(4) } },
        ] as unknown as Part[],
      undefined,
    )
    expect(toolOnly).toEqual({ system: 0, user: 0, assistant: 0, tool: 28 })
    expect(contextBreakdown(toolOnly, 7).map((s) => [s.key, s.share])).toEqual([['tool', 100]])
  })
})
