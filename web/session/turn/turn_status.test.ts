import { createRoot, createSignal } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import type { Message, Part } from '../../client/types'
import { partStatusText, turnCandidateStatus } from './part_status_text'
import { createStatusThrottle } from './status_throttle'
import { formatTurnDuration } from './turn_duration'

const tool = (name: string, extra: Record<string, unknown> = {}) => ({ id: 'p', type: 'tool', tool: name, ...extra }) as unknown as Part
const reasoning = (text: string) => ({ id: 'p', type: 'reasoning', text }) as unknown as Part

describe('partStatusText', () => {
  it.each([
    [tool('task'), 'Delegating work'],
    [tool('todowrite'), 'Planning next steps'],
    [tool('todoread'), 'Planning next steps'],
    [tool('read'), 'Gathering context'],
    [tool('list'), 'Searching the codebase'],
    [tool('grep'), 'Searching the codebase'],
    [tool('glob'), 'Searching the codebase'],
    [tool('webfetch'), 'Searching the web'],
    [tool('edit'), 'Making edits'],
    [tool('write'), 'Making edits'],
    [tool('bash'), 'Running commands'],
    [tool('listing_search'), undefined],
    [tool('toString'), undefined],
    [reasoning('  **Plan the fix** and more'), 'Thinking · Plan the fix'],
    [reasoning('Some words **Plan** later'), 'Thinking'],
    [reasoning('**Unclosed\nheading**'), 'Thinking'],
    [reasoning(''), 'Thinking'],
    [{ id: 'p', type: 'text', text: 'hi' } as unknown as Part, 'Gathering thoughts'],
    [{ id: 'p', type: 'step-start' } as unknown as Part, undefined],
    [undefined, undefined],
  ])('%o gives %s', (part, text) => {
    expect(partStatusText(part)).toBe(text)
  })
})

describe('turn candidate status', () => {
  const message = (id: string, role: 'user' | 'assistant' = 'assistant') => ({ id, role, sessionID: 's', time: { created: 0 } }) as Message
  const runningTask = tool('task', { state: { status: 'running', metadata: { sessionId: 'child' } } })

  it("follows the running child session, else the turn's latest part", () => {
    const parts: Record<string, Part[]> = { r1: [tool('read'), runningTask] }
    const childMessages: Message[] = []
    const candidate = () =>
      turnCandidateStatus(
        [message('r1')],
        (id) => parts[id],
        () => childMessages,
      )
    expect(candidate()).toBe('Delegating work')

    childMessages.push(message('c1', 'user'), message('c2'))
    parts.c1 = [tool('edit')]
    parts.c2 = []
    expect(candidate()).toBe('Delegating work')

    childMessages.push(message('c3'))
    parts.c3 = [tool('read'), tool('bash')]
    expect(candidate()).toBe('Running commands')
  })

  it('is none without parts', () => {
    expect(
      turnCandidateStatus(
        [message('r1')],
        () => [],
        () => [],
      ),
    ).toBeUndefined()
  })
})

describe('status throttle', () => {
  afterEach(() => vi.useRealTimers())

  function throttle(initial?: string) {
    return createRoot((dispose) => {
      const [candidate, setCandidate] = createSignal<string | undefined>(initial)
      return { shown: createStatusThrottle(candidate), setCandidate, dispose }
    })
  }

  it('applies a change at most once per 2.5 s, the candidate of the moment when the window ends', () => {
    vi.useFakeTimers()
    const { shown, setCandidate, dispose } = throttle('Gathering context')
    expect(shown()).toBe('Gathering context')

    vi.advanceTimersByTime(1000)
    setCandidate('Making edits')
    expect(shown()).toBe('Gathering context')
    vi.advanceTimersByTime(1499)
    expect(shown()).toBe('Gathering context')
    vi.advanceTimersByTime(1)
    expect(shown()).toBe('Making edits')

    // Three changes inside one window show only the last.
    setCandidate('Running commands')
    vi.advanceTimersByTime(500)
    setCandidate('Searching the web')
    setCandidate('Searching the codebase')
    vi.advanceTimersByTime(2000)
    expect(shown()).toBe('Searching the codebase')

    // An unknown tool keeps the text; a change that was pending and fires then shows none.
    setCandidate('Making edits')
    setCandidate(undefined)
    vi.advanceTimersByTime(2500)
    expect(shown()).toBeUndefined()
    dispose()
  })

  it('applies at once when the window has passed, and an unknown tool alone keeps the text', () => {
    vi.useFakeTimers()
    const { shown, setCandidate, dispose } = throttle()
    vi.advanceTimersByTime(3000)
    setCandidate('Thinking')
    expect(shown()).toBe('Thinking')
    setCandidate(undefined)
    vi.advanceTimersByTime(5000)
    expect(shown()).toBe('Thinking')
    dispose()
  })
})

describe('turn duration', () => {
  it.each([
    [4200, '4.2s'],
    [38_300, '38s'],
    [60_000, '60s'],
    [65_400, '1m, 5.4s'],
    [120_000, '2m, 0s'],
  ])('%i ms reads %s', (span, text) => {
    expect(formatTurnDuration(1_000_000, 1_000_000 + span, 'en-US')).toBe(text)
  })
})
