import { cleanup, fireEvent, render } from '@solidjs/testing-library'
import { createSignal } from 'solid-js'
import { reconcile } from 'solid-js/store'
import { afterEach, describe, expect, it, vi } from 'vitest'
import type { DirectoryStore } from '../../client/types'
import { directoryStore, part, reply, SessionHarness, toolPart, userMessage } from '../test_fixtures'
import '../tools/builtin_cards'
import { SessionTurn } from './session_turn'

afterEach(() => {
  cleanup()
  vi.useRealTimers()
})

const q = (selector: string, root: ParentNode = document) => root.querySelector(selector)
const slot = (name: string, root: ParentNode = document) => root.querySelector(`[data-slot="${name}"]`)
const turnOf = (id: string) => q(`[data-message="${id}"]`)!

function renderTurns(store: DirectoryStore, ids: string[], expanded: Record<string, boolean> = {}, toggle = vi.fn()) {
  render(() => (
    <SessionHarness store={store}>
      {ids.map((id) => (
        <SessionTurn sessionID="s1" messageID={id} stepsExpanded={expanded[id] ?? false} onStepsExpandedToggle={() => toggle(id)} />
      ))}
    </SessionHarness>
  ))
  return toggle
}

describe('session turn', { timeout: 20_000 }, () => {
  it('collects only its own replies up to the next user message', () => {
    const [store, setStore] = directoryStore()
    setStore('message', 's1', [
      userMessage('m1'),
      reply('m2', 'm1'),
      reply('m3', 'other'),
      reply('m4', 'm1'),
      userMessage('m5'),
      reply('m6', 'm1'),
    ])
    setStore('part', {
      m2: [part('t2', 'm2', 'text', { text: 'two' })],
      m3: [part('t3', 'm3', 'text', { text: 'three' })],
      m4: [toolPart('x', 'm4', 'read', { status: 'completed', input: {} })],
      m6: [part('t6', 'm6', 'text', { text: 'six' })],
    })
    renderTurns(store, ['m1'], { m1: true })
    const steps = slot('session-turn-collapsible-content-inner')!
    expect(steps.querySelectorAll('[data-component="tool-part-wrapper"]')).toHaveLength(1)
    expect(steps.textContent).not.toContain('three')
    expect(steps.textContent).not.toContain('six')
  })

  it('renders the empty frame for an unknown or non-user message', () => {
    const [store, setStore] = directoryStore()
    setStore('message', 's1', [userMessage('m1'), reply('m2', 'm1')])
    renderTurns(store, ['m2', 'zz'])
    expect(document.querySelectorAll('[data-component="session-turn"]')).toHaveLength(2)
    expect(slot('session-turn-message-container')).toBeNull()
  })

  it('shows the spinner, status and typing title on the working last turn only; an older turn still shows the retry line', () => {
    const [store, setStore] = directoryStore()
    setStore('message', 's1', [
      userMessage('m1', { summary: { title: 'First' } }),
      reply('m2', 'm1', { time: { created: 1, completed: 2 } }),
      userMessage('m3'),
      reply('m4', 'm3'),
    ])
    setStore('part', {
      m2: [toolPart('a', 'm2', 'read', { status: 'completed', input: {} })],
      m3: [part('u', 'm3', 'text', { text: 'edit it' })],
      m4: [toolPart('b', 'm4', 'edit', { status: 'running', input: {} })],
    })
    setStore('session_status', 's1', { type: 'busy' })
    renderTurns(store, ['m1', 'm3'])
    expect(q('[data-component="spinner"]', turnOf('m1'))).toBeNull()
    expect(slot('session-turn-collapsible-trigger-content', turnOf('m1'))!.textContent).toContain('Show steps')
    expect(q('h1', turnOf('m1'))!.textContent).toBe('First')
    expect(q('[data-component="spinner"]', turnOf('m3'))).not.toBeNull()
    expect(slot('session-turn-collapsible-trigger-content', turnOf('m3'))!.textContent).toContain('Making edits')

    const message = 'x'.repeat(61)
    setStore('session_status', 's1', { type: 'retry', attempt: 2, message, next: Date.now() + 5_000 })
    for (const id of ['m1', 'm3']) {
      expect(slot('session-turn-retry-message', turnOf(id))!.textContent).toBe(`${'x'.repeat(60)}...`)
      expect(slot('session-turn-retry-seconds', turnOf(id))!.textContent).toBe('· retrying in 5s ')
      expect(slot('session-turn-retry-attempt', turnOf(id))!.textContent).toBe('(#2)')
    }
    // Statuses are reconciled in place, as the event stream does.
    setStore('session_status', 's1', reconcile({ type: 'busy' }))
    setStore('session_status', 's1', reconcile({ type: 'retry', attempt: 3, message: 'y'.repeat(60) }))
    expect(slot('session-turn-retry-message', turnOf('m3'))!.textContent).toBe('y'.repeat(60))
    expect(slot('session-turn-retry-seconds', turnOf('m3'))!.textContent).toBe('· retrying ')
  })

  it('counts the retry down every second', () => {
    vi.useFakeTimers()
    vi.setSystemTime(100_000)
    const [store, setStore] = directoryStore()
    setStore('message', 's1', [userMessage('m1')])
    setStore('session_status', 's1', { type: 'retry', attempt: 1, message: 'busy', next: 103_000 })
    renderTurns(store, ['m1'])
    const seconds = () => slot('session-turn-retry-seconds')!.textContent
    expect(seconds()).toBe('· retrying in 3s ')
    vi.advanceTimersByTime(2_000)
    expect(seconds()).toBe('· retrying in 1s ')
    vi.advanceTimersByTime(2_000)
    expect(seconds()).toBe('· retrying ')
  })

  it('a working turn without replies shows "Considering next steps" and no chevron; a click still reports', () => {
    const [store, setStore] = directoryStore()
    setStore('message', 's1', [userMessage('m1')])
    setStore('session_status', 's1', { type: 'busy' })
    const toggle = renderTurns(store, ['m1'])
    const button = slot('session-turn-collapsible-trigger-content')!
    expect(button.textContent).toContain('Considering next steps')
    expect(q('[data-component="icon"]', button)).toBeNull()
    fireEvent.click(button)
    expect(toggle).toHaveBeenCalledWith('m1')
  })

  it('an idle turn without tool parts has no status row', () => {
    const [store, setStore] = directoryStore()
    setStore('message', 's1', [userMessage('m1'), reply('m2', 'm1')])
    setStore('part', 'm2', [part('t', 'm2', 'text', { text: 'hello' })])
    renderTurns(store, ['m1'])
    expect(slot('session-turn-response-trigger')).toBeNull()
  })

  it('when idle shows the last text once, in the response, with the changed files; reasoning leaves the steps', async () => {
    const [store, setStore] = directoryStore()
    const diffs = [
      { file: 'src/a.ts', before: 'a', after: 'b', additions: 2, deletions: 1 },
      { file: 'README.md', before: '', after: 'x', additions: 1, deletions: 0 },
    ]
    setStore('message', 's1', [
      userMessage('m1', { summary: { title: 'T', diffs } }),
      reply('m2', 'm1', { time: { created: 1, completed: 2 } }),
    ])
    setStore('part', 'm2', [
      part('r', 'm2', 'reasoning', { text: 'thinking it over' }),
      part('t1', 'm2', 'text', { text: 'first words' }),
      toolPart('k', 'm2', 'read', { status: 'completed', input: {} }),
      part('t2', 'm2', 'text', { text: 'final answer' }),
    ])
    renderTurns(store, ['m1'], { m1: true })
    const steps = slot('session-turn-collapsible-content-inner')!
    await vi.waitFor(() => expect(steps.textContent).toContain('first words'), { timeout: 15_000 })
    expect(steps.textContent).not.toContain('final answer')
    expect(steps.querySelector('[data-component="reasoning-part"]')).toBeNull()
    const markdown = slot('session-turn-markdown')!
    expect(markdown.getAttribute('data-diffs')).toBe('true')
    await vi.waitFor(() => expect(markdown.textContent).toContain('final answer'), { timeout: 15_000 })
    expect(Array.from(document.querySelectorAll('[data-slot="session-turn-filename"]'), (e) => e.textContent)).toEqual([
      'a.ts',
      'README.md',
    ])
    expect(slot('session-turn-directory')!.textContent).toBe('src/\u200e')
    // Closed at first: no diff is built until a row opens.
    expect(q('[data-component="diff"]')).toBeNull()
    fireEvent.click(document.querySelectorAll('[data-slot="accordion-trigger"]')[1])
    expect(q('[data-component="diff"]')!.getAttribute('data-name')).toBe('README.md')
  })

  it('shows the waiting tool call alone while the steps are closed, and not twice when open', () => {
    vi.useFakeTimers()
    const [store, setStore] = directoryStore()
    setStore('message', 's1', [userMessage('m1'), reply('m2', 'm1')])
    setStore('part', 'm2', [toolPart('e', 'm2', 'edit', { status: 'running', input: { filePath: 'a.md' } })])
    setStore('session_status', 's1', { type: 'busy' })
    setStore('permission', 's1', [{ id: 'per1', sessionID: 's1', permission: 'edit', tool: { messageID: 'm2', callID: 'call_e' } }])
    const [expanded, setExpanded] = createSignal(false)
    render(() => (
      <SessionHarness store={store}>
        <SessionTurn sessionID="s1" messageID="m1" stepsExpanded={expanded()} />
      </SessionHarness>
    ))
    vi.advanceTimersByTime(60)
    expect(slot('session-turn-permission-parts')!.querySelector('[data-component="permission-prompt"]')).not.toBeNull()
    setExpanded(true)
    vi.advanceTimersByTime(60)
    expect(slot('session-turn-permission-parts')).toBeNull()
    expect(document.querySelectorAll('[data-component="permission-prompt"]')).toHaveLength(1)
  })

  it('a shell command turn shows only the opened bash card', () => {
    const [store, setStore] = directoryStore()
    setStore('message', 's1', [userMessage('m1', { summary: { title: 'ls' } }), reply('m2', 'm1', { error: { data: { message: 'x' } } })])
    setStore('part', {
      m1: [part('u', 'm1', 'text', { text: 'ran', synthetic: true })],
      m2: [toolPart('b', 'm2', 'bash', { status: 'completed', input: { command: 'ls' } })],
    })
    renderTurns(store, ['m1'])
    expect(slot('session-turn-sticky-title')).toBeNull()
    expect(slot('session-turn-response-trigger')).toBeNull()
    expect(q('.error-card')).toBeNull()
    expect(q('[data-component="tool-trigger"]')!.getAttribute('data-tool')).toBe('bash')
    expect(slot('collapsible-trigger')!.getAttribute('aria-expanded')).toBe('true')
  })

  it("shows the first failed reply's error in a card under the turn while the steps are closed", () => {
    const [store, setStore] = directoryStore()
    setStore('message', 's1', [
      userMessage('m1'),
      reply('m2', 'm1', { error: { name: 'APIError', data: { message: 'Provider failed' } } }),
      reply('m3', 'm1', { error: { data: { message: 'later' } } }),
    ])
    renderTurns(store, ['m1'])
    expect(q('.error-card')!.textContent).toBe('Provider failed')
  })

  it('writes the duration of a finished turn', () => {
    const [store, setStore] = directoryStore()
    setStore('message', 's1', [
      userMessage('m1', { time: { created: 10_000 } }),
      reply('m2', 'm1', { time: { created: 11_000, completed: 75_400 } }),
    ])
    setStore('part', 'm2', [toolPart('a', 'm2', 'read', { status: 'completed', input: {} })])
    renderTurns(store, ['m1'])
    expect(slot('session-turn-collapsible-trigger-content')!.textContent).toContain('1m, 5.4s')
  })

  it('refreshes the duration every second while the turn works, and runs no timer once it is finished', () => {
    vi.useFakeTimers()
    vi.setSystemTime(20_000)
    const [store, setStore] = directoryStore()
    setStore('message', 's1', [userMessage('m1', { time: { created: 10_000 } }), reply('m2', 'm1', { time: { created: 11_000 } })])
    setStore('part', 'm2', [toolPart('a', 'm2', 'read', { status: 'completed', input: {} })])
    setStore('session_status', 's1', { type: 'busy' })
    renderTurns(store, ['m1'])
    const row = () => slot('session-turn-collapsible-trigger-content')!.textContent
    expect(row()).toContain('10s')
    vi.advanceTimersByTime(2_000)
    expect(row()).toContain('12s')
    setStore('message', 's1', 1, 'time', 'completed', 30_000)
    setStore('session_status', 's1', { type: 'idle' })
    vi.runOnlyPendingTimers()
    expect(row()).toContain('20s')
    expect(vi.getTimerCount()).toBe(0)
  })
})
