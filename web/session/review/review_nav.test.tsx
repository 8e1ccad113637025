import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { afterEach, describe, expect, it, vi } from 'vitest'
import type { FileDiff, Message } from '../../client/types'
import { MessageNav, SessionMessageRail } from '../nav/message_nav'
import { directoryStore, SessionHarness, stubSizeObservers, userMessage } from '../test_fixtures'
import { SessionReview, type SessionReviewProps } from './session_review'

afterEach(() => {
  cleanup()
  vi.unstubAllGlobals()
})

const diffs = (count: number): FileDiff[] =>
  Array.from({ length: count }, (_, i) => ({
    file: i === 0 ? 'README.md' : `src/lib/f${i}.ts`,
    before: 'a',
    after: 'b',
    additions: i,
    deletions: 1,
  }))
const openRows = () => document.querySelectorAll('[data-slot="accordion-item"][data-expanded]').length

function renderReview(props: Partial<SessionReviewProps> & { diffs: FileDiff[] }) {
  const [store] = directoryStore()
  render(() => (
    <SessionHarness store={store}>
      <SessionReview {...props} />
    </SessionHarness>
  ))
}

describe('session review', { timeout: 20_000 }, () => {
  it.each([
    [10, 10],
    [11, 0],
  ])('%i changed files open %i rows at first', (count, open) => {
    renderReview({ diffs: diffs(count) })
    expect(openRows()).toBe(open)
  })

  it('shows a stored open list whatever the number of files, and reports every change', () => {
    const onOpenChange = vi.fn()
    renderReview({ diffs: diffs(3), open: ['src/lib/f2.ts'], onOpenChange })
    expect(openRows()).toBe(1)
    fireEvent.click(screen.getByRole('button', { name: /Collapse all/ }))
    expect(onOpenChange).toHaveBeenCalledWith([])
    // Controlled: nothing changes until the caller passes the new list.
    expect(openRows()).toBe(1)
  })

  it('expands and collapses everything, and the view button opens a file without toggling its row', () => {
    const onViewFile = vi.fn()
    renderReview({ diffs: diffs(11), onViewFile })
    fireEvent.click(screen.getByRole('button', { name: /Expand all/ }))
    expect(openRows()).toBe(11)
    expect(screen.getByRole('button', { name: /Collapse all/ })).toBeTruthy()
    fireEvent.click(screen.getAllByRole('button', { name: 'View file' })[1])
    expect(onViewFile).toHaveBeenCalledWith('src/lib/f1.ts')
    expect(openRows()).toBe(11)
    fireEvent.click(screen.getByRole('button', { name: /Collapse all/ }))
    expect(openRows()).toBe(0)
  })

  it('splits paths into folder and name', () => {
    renderReview({ diffs: diffs(2) })
    const names = Array.from(document.querySelectorAll('[data-slot="session-review-filename"]'), (e) => e.textContent)
    const folders = Array.from(document.querySelectorAll('[data-slot="session-review-directory"]'), (e) => e.textContent)
    expect(names).toEqual(['README.md', 'f1.ts'])
    expect(folders).toEqual(['src/lib/\u200e'])
  })

  it('offers the Unified/Split switch only with a setter, and draws the diffs in the chosen layout', () => {
    const onDiffStyleChange = vi.fn()
    renderReview({ diffs: diffs(1), diffStyle: 'split', onDiffStyleChange })
    const inputs = Array.from(document.querySelectorAll('[data-slot="radio-group-item-input"]'))
    expect(inputs.map((input) => input.hasAttribute('data-checked'))).toEqual([false, true])
    expect(document.querySelector('[data-component="diff"]')!.getAttribute('data-style')).toBe('split')
    fireEvent.click(screen.getByText('Unified'))
    expect(onDiffStyleChange).toHaveBeenCalledWith('unified')
    cleanup()
    renderReview({ diffs: diffs(1), split: true })
    expect(document.querySelector('[data-component="radio-group"]')).toBeNull()
    expect(document.querySelector('[data-component="diff"]')!.getAttribute('data-style')).toBe('split')
  })
})

/** Lays out the rail's form named `shown` and hides the other, as the style rules do by the column's width. */
function stubRailSizes() {
  const report = stubSizeObservers()
  return (shown: 'compact' | 'full') => {
    for (const form of ['compact', 'full']) report(railForm(form), form === shown ? 24 : 0, form === shown ? 600 : 0)
  }
}
const railForm = (slot: string) => document.querySelector(`[data-slot="session-message-rail-${slot}"]`)!

describe('message navigation', { timeout: 20_000 }, () => {
  const messages: Message[] = [userMessage('m1', { summary: { title: 'First', diffs: diffs(2) } }), userMessage('m2')]

  it('marks the current message in both forms and names untitled ones', () => {
    const onSelect = vi.fn()
    render(() => <MessageNav messages={messages} current={messages[1]} size="normal" onMessageSelect={onSelect} />)
    const titles = Array.from(document.querySelectorAll('[data-slot="message-nav-title-preview"]'))
    expect(titles.map((t) => [t.textContent, t.hasAttribute('data-active')])).toEqual([
      ['First', false],
      ['New message', true],
    ])
    expect(document.querySelectorAll('[data-variant="bars"] rect')).toHaveLength(10)
    fireEvent.click(document.querySelectorAll('[data-slot="message-nav-message-button"]')[0])
    expect(onSelect).toHaveBeenCalledWith(messages[0])
    cleanup()
    render(() => <MessageNav messages={messages} size="compact" onMessageSelect={onSelect} />)
    expect(document.querySelectorAll('[data-slot="message-nav-tick-button"]')).toHaveLength(2)
    expect(document.querySelectorAll('[data-slot="message-nav-tick-button"][data-active]')).toHaveLength(0)
  })

  it('shows no rail for one message; its full form lists titles only when wide', () => {
    const { unmount } = render(() => <SessionMessageRail messages={messages.slice(0, 1)} onMessageSelect={() => {}} wide />)
    expect(document.querySelector('[data-component="session-message-rail"]')).toBeNull()
    unmount()
    const layOut = stubRailSizes()
    render(() => <SessionMessageRail messages={messages} onMessageSelect={() => {}} wide={false} />)
    layOut('full')
    const full = railForm('full').querySelector('[data-component="message-nav"]')!
    expect(full.getAttribute('data-size')).toBe('compact')
    expect(document.querySelector('[data-component="session-message-rail"]')!.hasAttribute('data-wide')).toBe(false)
  })

  it('builds the entries of the form the style rules show, and none of the hidden one', () => {
    const layOut = stubRailSizes()
    render(() => <SessionMessageRail messages={messages} onMessageSelect={() => {}} wide />)
    expect(document.querySelectorAll('[data-component="message-nav"]')).toHaveLength(0)
    layOut('compact')
    expect(railForm('compact').querySelectorAll('[data-slot="message-nav-tick-button"]')).toHaveLength(2)
    expect(railForm('full').childElementCount).toBe(0)
    // The column grew past the width at which the titles show in place of the ticks.
    layOut('full')
    expect(railForm('full').querySelectorAll('[data-slot="message-nav-message-button"]')).toHaveLength(2)
    expect(railForm('compact').childElementCount).toBe(0)
  })
})
