import { describe, expect, it } from 'vitest'
import { selectedLinesFrom } from './line_selection'

/** A view root holding the viewer's element with a shadow tree of two code columns. */
function view() {
  const root = document.createElement('div')
  const host = document.createElement('diffs-container')
  root.append(host)
  const shadow = host.attachShadow({ mode: 'open' })
  shadow.innerHTML = `
    <pre><code data-code data-deletions><div data-line="5"><span>old five</span></div><div data-line="12"><span>old twelve</span></div></code>
    <code data-code data-additions><div data-line="5"><span>new five</span></div><div data-line="12"><span>new twelve</span></div></code>
    <div data-separator>no line here</div></pre>`
  document.body.append(root)
  const text = (column: 'deletions' | 'additions', line: number) =>
    shadow.querySelector(`[data-${column}] [data-line="${line}"] span`)!.firstChild!
  return { root, host, shadow, text }
}

const selection = (anchorNode: Node | null, focusNode: Node | null, extra: object = {}) =>
  ({ anchorNode, focusNode, isCollapsed: anchorNode === focusNode, ...extra }) as unknown as Selection

describe('a text selection inside a file view', () => {
  it('maps to the lines from anchor to focus, upwards too, with their sides', () => {
    const { root, text } = view()
    expect(selectedLinesFrom(root, selection(text('additions', 12), text('additions', 5)))).toEqual({
      start: 12,
      end: 5,
      side: 'additions',
    })
    expect(selectedLinesFrom(root, selection(text('deletions', 5), text('additions', 12)))).toEqual({
      start: 5,
      end: 12,
      side: 'deletions',
      endSide: 'additions',
    })
  })

  it('reads the composed range when the engine reports the selection at the viewer element', () => {
    const { root, host, text } = view()
    const range = { startContainer: text('additions', 5), endContainer: text('additions', 12), collapsed: false }
    const reported = selection(host, host, { isCollapsed: true, direction: 'backward', getComposedRanges: () => [range] })
    expect(selectedLinesFrom(root, reported)).toEqual({ start: 12, end: 5, side: 'additions' })
  })

  it.each([
    ['no selection', () => null],
    ['a plain click', (v: ReturnType<typeof view>) => selection(v.text('additions', 5), v.text('additions', 5))],
    ['an end outside the view', (v: ReturnType<typeof view>) => selection(document.body, v.text('additions', 5))],
    [
      'an end on no line',
      (v: ReturnType<typeof view>) => selection(v.shadow.querySelector('[data-separator]')!.firstChild, v.text('additions', 5)),
    ],
  ])('%s changes nothing', (_name, make) => {
    const v = view()
    expect(selectedLinesFrom(v.root, make(v))).toBeUndefined()
  })
})
