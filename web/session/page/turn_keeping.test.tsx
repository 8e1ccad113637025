import { cleanup, fireEvent, render } from '@solidjs/testing-library'
import { createRoot, createSignal, For, Show } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { directoryStore, reply, SessionHarness, stubLayoutObservers, toolPart, userMessage } from '../test_fixtures'
import '../tools/builtin_cards'
import { SessionTurn } from '../turn/session_turn'
import { createViewMemory, ViewMemoryProvider } from '../ui/view_memory'
import { createTimelineWindow, ESTIMATED_TURN_HEIGHT } from './timeline_window'
import { keepTurnsOf } from './turn_keeping'

afterEach(() => {
  cleanup()
  vi.unstubAllGlobals()
})

const turns = (...ids: string[]) => ids.map((id) => ({ id }))

/** A timeline whose observers the test answers: `measured` gives a turn's box the height it was laid out with. */
function measuredTimeline() {
  const report = stubLayoutObservers()
  const timeline = createTimelineWindow()
  timeline.scrollerRef(document.body.appendChild(document.createElement('div')))
  const measured = (id: string, height: number) => {
    const box = document.createElement('div')
    createRoot(() => timeline.track(id, box, () => {}))
    report([{ target: box, borderBoxSize: [{ blockSize: height }] }])
  }
  return { timeline, measured }
}

describe('what the page keeps of its turns', () => {
  // What the views of a session of three turns leave: each turn's changed files, a card in its steps,
  // and the output scroll of a card inside a task's child session.
  const written = (turn: string) => [
    `/${turn}/changed-files`,
    `/${turn}/prt_${turn}/card-open`,
    `/${turn}/prt_task/prt_child/output-scroll`,
  ]

  it.each([
    ['another session opened', ['n1', 'n2'], []],
    ['the new-session view', [], []],
    ['a prompt sent in the same session', ['m1', 'm2', 'm3', 'm4'], ['m1', 'm2', 'm3']],
    ['a turn gone from the session', ['m1', 'm3'], ['m1', 'm3']],
    ['the same turns in a new list', ['m1', 'm2', 'm3'], ['m1', 'm2', 'm3']],
  ])('%s: keeps the heights and views of the turns still shown, and forgets the rest', (_, next, kept) => {
    const { timeline, measured } = measuredTimeline()
    const memory = createViewMemory()
    const [list, setList] = createSignal(turns('m1', 'm2', 'm3'))
    createRoot(() => keepTurnsOf(list, timeline, memory))
    for (const [index, turn] of ['m1', 'm2', 'm3'].entries()) {
      measured(turn, 1000 + index)
      for (const key of written(turn)) memory.set(key, true)
    }

    setList(turns(...next))

    expect([...memory.keys()].sort()).toEqual(kept.flatMap(written).sort())
    expect(['m1', 'm2', 'm3'].map((turn) => timeline.heightOf(turn))).toEqual(
      ['m1', 'm2', 'm3'].map((turn, index) => (kept.includes(turn) ? 1000 + index : ESTIMATED_TURN_HEIGHT)),
    )
  })

  it('draws a forgotten turn as new, and a kept one as the reader left it', () => {
    const [store, setStore] = directoryStore()
    setStore('message', 's1', [
      userMessage('m1'),
      reply('m1r', 'm1', { time: { created: 1, completed: 2 } }),
      userMessage('m2'),
      reply('m2r', 'm2', { time: { created: 3, completed: 4 } }),
    ])
    setStore('part', {
      m1r: [toolPart('l1', 'm1r', 'list', { status: 'completed', input: { path: 'src' }, output: 'a.ts' })],
      m2r: [toolPart('l2', 'm2r', 'list', { status: 'completed', input: { path: 'lib' }, output: 'b.ts' })],
    })
    const memory = createViewMemory()
    const [shown, setShown] = createSignal(['m1', 'm2'])
    const [drawn, setDrawn] = createSignal(true)
    render(() => {
      keepTurnsOf(() => turns(...shown()), createTimelineWindow(), memory)
      return (
        <SessionHarness store={store}>
          <ViewMemoryProvider memory={memory}>
            <Show when={drawn()}>
              <For each={['m1', 'm2']}>{(id) => <SessionTurn sessionID="s1" messageID={id} stepsExpanded />}</For>
            </Show>
          </ViewMemoryProvider>
        </SessionHarness>
      )
    })
    const open = () =>
      [...document.querySelectorAll('[data-component="tool-trigger"][data-tool="list"]')].map((trigger) =>
        trigger.closest('[data-component="collapsible"]')!.hasAttribute('data-expanded'),
      )
    for (const trigger of document.querySelectorAll('[data-component="tool-trigger"][data-tool="list"]')) fireEvent.click(trigger)
    expect(open()).toEqual([true, true])

    // The first turn leaves the session (another session shown, say), and both are drawn again.
    setDrawn(false)
    setShown(['m2'])
    setDrawn(true)
    expect(open()).toEqual([false, true])
  })
})
