import { cleanup, fireEvent, render } from '@solidjs/testing-library'
import { createSignal, Show } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { directoryStore, reply, SessionHarness, toolPart, userMessage } from '../test_fixtures'
import '../tools/builtin_cards'
import { createViewMemory, ViewMemoryProvider } from '../ui/view_memory'
import { SessionTurn } from './session_turn'

afterEach(cleanup)

const all = (css: string) => [...document.querySelectorAll<HTMLElement>(css)]
const cardOf = (tool: string) =>
  document.querySelector(`[data-component="tool-trigger"][data-tool="${tool}"]`)!.closest('[data-component="collapsible"]')!

/** A finished turn with its steps open, drawn while `drawn` says so, as the timeline draws it. */
function windowedTurn() {
  const [store, setStore] = directoryStore()
  const diffs = [
    { file: 'src/a.ts', before: 'a', after: 'b', additions: 1, deletions: 1 },
    { file: 'README.md', before: '', after: 'x', additions: 1, deletions: 0 },
  ]
  setStore('message', 's1', [
    userMessage('m1', { summary: { title: 'T', diffs } }),
    reply('m2', 'm1', { time: { created: 1, completed: 2 } }),
  ])
  setStore('part', 'm2', [
    toolPart('l', 'm2', 'list', { status: 'completed', input: { path: 'src' }, output: 'a.ts\nmain.ts' }),
    toolPart('b', 'm2', 'bash', { status: 'completed', input: { command: 'seq 100' }, output: 'many lines' }),
  ])
  const [drawn, setDrawn] = createSignal(true)
  const memory = createViewMemory()
  render(() => (
    <SessionHarness store={store}>
      <ViewMemoryProvider memory={memory}>
        <Show when={drawn()}>
          <SessionTurn sessionID="s1" messageID="m1" stepsExpanded onStepsExpandedToggle={() => undefined} />
        </Show>
      </ViewMemoryProvider>
    </SessionHarness>
  ))
  return { redraw: () => (setDrawn(false), setDrawn(true)) }
}

describe('a turn dropped from the view and drawn again', { timeout: 20_000 }, () => {
  it('comes back with what the reader opened and scrolled, and the rest as it was', async () => {
    const { redraw } = windowedTurn()
    // Cards in the steps start closed: the reader opens two of them and the second changed file.
    fireEvent.click(cardOf('list').querySelector('[data-component="tool-trigger"]')!)
    fireEvent.click(cardOf('bash').querySelector('[data-component="tool-trigger"]')!)
    fireEvent.click(all('[data-slot="accordion-trigger"]')[1])
    const output = cardOf('bash').querySelector<HTMLElement>('[data-component="tool-output"]')!
    output.scrollTop = 240
    fireEvent.scroll(output)
    const before = {
      list: cardOf('list').hasAttribute('data-expanded'),
      bash: cardOf('bash').hasAttribute('data-expanded'),
      files: all('[data-slot="accordion-item"]').map((item) => item.hasAttribute('data-expanded')),
    }
    expect(before).toEqual({ list: true, bash: true, files: [false, true] })

    redraw()
    expect({
      list: cardOf('list').hasAttribute('data-expanded'),
      bash: cardOf('bash').hasAttribute('data-expanded'),
      files: all('[data-slot="accordion-item"]').map((item) => item.hasAttribute('data-expanded')),
    }).toEqual(before)
    const drawnAgain = cardOf('bash').querySelector<HTMLElement>('[data-component="tool-output"]')!
    expect(drawnAgain).not.toBe(output)
    await vi.waitFor(() => expect(drawnAgain.scrollTop).toBe(240))
  })
})
