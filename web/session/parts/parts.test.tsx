import { cleanup, fireEvent, render } from '@solidjs/testing-library'
import { createRoot, createSignal } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import type { Part } from '../../client/types'
import { directoryStore, part, reply, SessionHarness, toolPart, userMessage } from '../test_fixtures'
import '../tools/builtin_cards'
import { ToolRegistry } from '../tools/tool_registry'
import { MessageView } from './message_view'
import { CARD_FAILED } from './registered_card'
import { createThrottled } from './throttled'

afterEach(() => {
  cleanup()
  vi.useRealTimers()
})

const q = (selector: string) => document.querySelector(selector)
const qa = (selector: string) => Array.from(document.querySelectorAll(selector))

describe('tool part', { timeout: 20_000 }, () => {
  it('shows a permission prompt 50 ms after its request is found, only for the first request of the session', () => {
    vi.useFakeTimers()
    const [store, setStore] = directoryStore()
    const message = reply('m2', 'm1')
    const parts = [
      toolPart('a', 'm2', 'edit', { status: 'running', input: { filePath: 'a.md' } }),
      toolPart('b', 'm2', 'write', { status: 'running', input: { filePath: 'b.md' } }),
    ]
    render(() => (
      <SessionHarness store={store}>
        <MessageView message={message} parts={parts} />
      </SessionHarness>
    ))
    const wrappers = () => qa('[data-component="tool-part-wrapper"]').map((w) => w.getAttribute('data-permission'))
    setStore('permission', 's1', [
      { id: 'per1', sessionID: 's1', permission: 'edit', tool: { messageID: 'm2', callID: 'call_b' } },
      { id: 'per2', sessionID: 's1', permission: 'edit', tool: { messageID: 'm2', callID: 'call_a' } },
    ])
    expect(wrappers()).toEqual(['false', 'false'])
    vi.advanceTimersByTime(50)
    expect(wrappers()).toEqual(['false', 'true'])
    // The card of the call that waits is forced open.
    expect(qa('[data-slot="collapsible-trigger"]').map((t) => t.getAttribute('aria-expanded'))).toEqual(['false', 'true'])

    setStore('permission', 's1', (list) => list.slice(1))
    expect(wrappers()).toEqual(['false', 'false'])
    vi.advanceTimersByTime(50)
    expect(wrappers()).toEqual(['true', 'false'])
  })

  it('never shows a prompt answered within 50 ms, but the card has opened', () => {
    vi.useFakeTimers()
    const [store, setStore] = directoryStore()
    const parts = [toolPart('a', 'm2', 'edit', { status: 'running', input: {} })]
    render(() => (
      <SessionHarness store={store}>
        <MessageView message={reply('m2', 'm1')} parts={parts} />
      </SessionHarness>
    ))
    setStore('permission', 's1', [{ id: 'per1', sessionID: 's1', permission: 'edit', tool: { messageID: 'm2', callID: 'call_a' } }])
    vi.advanceTimersByTime(30)
    setStore('permission', 's1', [])
    vi.advanceTimersByTime(100)
    expect(q('[data-component="permission-prompt"]')).toBeNull()
    expect(q('[data-slot="collapsible-trigger"]')!.getAttribute('aria-expanded')).toBe('true')
  })

  it('shows only the error card of a failed call, with a short head as its title', () => {
    const [store] = directoryStore()
    const parts = [
      toolPart('a', 'm2', 'read', { status: 'error', error: 'Error: File not found: /x.txt' }),
      toolPart('b', 'm2', 'read', { status: 'error', error: 'A head that is thirty characters: detail' }),
      toolPart('c', 'm2', 'todoread', { status: 'completed' }),
      part('d', 'm2', 'step-start'),
    ]
    render(() => (
      <SessionHarness store={store}>
        <MessageView message={reply('m2', 'm1')} parts={parts} />
      </SessionHarness>
    ))
    expect(qa('[data-component="tool-part-wrapper"]')).toHaveLength(2)
    expect(q('[data-component="tool-trigger"]')).toBeNull()
    expect(qa('[data-slot="message-part-tool-error-title"]').map((e) => e.textContent)).toEqual(['File not found'])
    expect(qa('[data-slot="message-part-tool-error-message"]').map((e) => e.textContent)).toEqual([
      '/x.txt',
      'A head that is thirty characters: detail',
    ])
  })
})

describe('tool part boundary', { timeout: 20_000 }, () => {
  it('shows a card that fails as an error card in its place, and foreign markup in outputs as text', async () => {
    ToolRegistry.register({
      name: 'explodes',
      render: (props) => {
        throw new TypeError(`no card for ${String(props.input.code)}`)
      },
    })
    const [store] = directoryStore()
    const parts = [
      toolPart('a', 'm2', 'explodes', { status: 'completed', input: { code: '<frameset>' } }),
      toolPart('b', 'm2', 'grep', { status: 'completed', input: { pattern: 'x' }, output: '<frameset>\nsrc/a.ts: found' }),
      part('c', 'm2', 'text', { text: 'The rest of the reply <frameset> stays.' }),
    ]
    render(() => (
      <SessionHarness store={store}>
        <MessageView message={reply('m2', 'm1')} parts={parts} />
      </SessionHarness>
    ))
    expect(q('[data-slot="message-part-tool-error-title"]')!.textContent).toBe(CARD_FAILED)
    expect(q('[data-slot="message-part-tool-error-message"]')!.textContent).toBe('no card for <frameset>')
    await vi.waitFor(() => expect(q('[data-component="text-part"] p')?.textContent).toBe('The rest of the reply  stays.'))
    fireEvent.click(qa('[data-slot="collapsible-trigger"]')[0])
    await vi.waitFor(() =>
      expect(q('[data-component="tool-output"] [data-component="markdown"]')?.textContent).toContain('src/a.ts: found'),
    )
    expect(q('[data-failed]')).toBeNull()
  })
})

describe('user message', { timeout: 20_000 }, () => {
  it('shows attachments, opens an image with a url in the preview, and colours mentions', () => {
    const [store] = directoryStore()
    const parts: Part[] = [
      part('p0', 'm1', 'text', { text: 'added by the system', synthetic: true }),
      part('p1', 'm1', 'text', { text: 'check @a.ts with @explore' }),
      part('p2', 'm1', 'file', { mime: 'application/pdf', filename: 'spec.pdf', url: 'data:application/pdf;base64,AA' }),
      part('p3', 'm1', 'file', { mime: 'image/png', filename: 'shot.png', url: 'data:image/png;base64,AA' }),
      part('p4', 'm1', 'file', { mime: 'image/png', filename: 'nourl.png' }),
      part('p5', 'm1', 'file', { mime: 'text/plain', filename: 'a.ts', url: 'file:///a.ts', source: { text: { start: 6, end: 11 } } }),
      part('p6', 'm1', 'agent', { name: 'explore', source: { start: 17, end: 25 } }),
    ]
    render(() => (
      <SessionHarness store={store}>
        <MessageView message={userMessage('m1')} parts={parts} />
      </SessionHarness>
    ))
    const boxes = qa('[data-slot="user-message-attachment"]')
    expect(boxes.map((b) => [b.getAttribute('data-type'), b.getAttribute('data-clickable')])).toEqual([
      ['file', 'false'],
      ['image', 'true'],
      ['image', 'false'],
    ])
    expect(q('[data-slot="user-message-text"]')!.textContent).toBe('check @a.ts with @explore')
    expect(q('.text-syntax-property')!.textContent).toBe('@a.ts')
    expect(q('.text-syntax-type')!.textContent).toBe('@explore')

    fireEvent.click(boxes[0])
    expect(q('[data-component="image-preview"]')).toBeNull()
    fireEvent.click(boxes[1])
    expect(q('[data-slot="image-preview-image"]')!.getAttribute('alt')).toBe('shot.png')
  })

  it('with one PDF and no text shows a single box and no text', () => {
    const [store] = directoryStore()
    render(() => (
      <SessionHarness store={store}>
        <MessageView message={userMessage('m1')} parts={[part('p1', 'm1', 'file', { mime: 'application/pdf', filename: 'a.pdf' })]} />
      </SessionHarness>
    ))
    expect(qa('[data-slot="user-message-attachment"]')).toHaveLength(1)
    expect(q('[data-slot="user-message-text"]')).toBeNull()
  })
})

describe('text parts', { timeout: 20_000 }, () => {
  it('show nothing for blanks or the bare working directory, and paths without it', async () => {
    const [store, setStore] = directoryStore()
    setStore('part', 'm2', [part('p1', 'm2', 'text', { text: '   ' })])
    render(() => (
      <SessionHarness store={store} directory="/home/u/proj">
        <MessageView message={reply('m2', 'm1')} parts={store.part.m2} />
      </SessionHarness>
    ))
    expect(q('[data-component="text-part"]')).toBeNull()
    setStore('part', 'm2', 0, 'text', '/home/u/proj')
    await new Promise((resolve) => setTimeout(resolve, 150))
    expect(q('[data-component="text-part"]')).toBeNull()
    setStore('part', 'm2', 0, 'text', 'Edited /home/u/proj/src/a.ts')
    await vi.waitFor(() => expect(q('[data-component="text-part"]')?.textContent?.trim()).toBe('Edited /src/a.ts'), { timeout: 15_000 })
  })

  it('redraw at most every 100 ms and always end on the last text', () => {
    vi.useFakeTimers()
    const [source, setSource] = createSignal('a')
    const { value, dispose } = createRoot((dispose) => ({ value: createThrottled(source), dispose }))
    const seen: string[] = []
    for (let i = 1; i <= 30; i++) {
      setSource(`a${i}`)
      seen.push(value())
      vi.advanceTimersByTime(10)
    }
    expect(new Set(seen).size).toBeLessThanOrEqual(4)
    vi.advanceTimersByTime(100)
    expect(value()).toBe('a30')
    dispose()
  })
})
