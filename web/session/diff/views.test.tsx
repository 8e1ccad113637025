import { cleanup, render } from '@solidjs/testing-library'
import { createSignal, Show } from 'solid-js'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { fnv1aHash } from '../../client/text_codecs'

// The viewer and its worker pools are stood in for: what is checked here is what the views hand them.
const made: FakeViewer[] = []
class FakeViewer {
  renders: Record<string, unknown>[] = []
  selections: unknown[] = []
  cleaned = false
  constructor(
    readonly options: Record<string, unknown>,
    readonly pool: { style: string },
  ) {
    made.push(this)
  }
  render(input: Record<string, unknown>) {
    this.renders.push(input)
    return true
  }
  setSelectedLines(range: unknown) {
    this.selections.push(range)
  }
  cleanUp() {
    this.cleaned = true
  }
}
class FakeVirtualizedViewer extends FakeViewer {
  // What the viewer was handed as highlighting before the pool's own answer for the whole diff.
  early: unknown[][] = []
  hunksRenderer = { onHighlightSuccess: (...args: unknown[]) => this.early.push(args) }
  constructor(
    options: Record<string, unknown>,
    readonly virtualizer: FakeVirtualizer,
    readonly metrics: unknown,
    pool: { style: string },
  ) {
    super(options, pool)
  }
}
const virtualizers: FakeVirtualizer[] = []
class FakeVirtualizer {
  root: unknown
  cleaned = false
  constructor() {
    virtualizers.push(this)
  }
  setup(root: unknown) {
    this.root = root
  }
  cleanUp() {
    this.cleaned = true
  }
}
vi.mock('@pierre/diffs', async (original) => ({
  ...(await original<object>()),
  FileDiff: FakeViewer,
  File: FakeViewer,
  VirtualizedFileDiff: FakeVirtualizedViewer,
  VirtualizedFile: FakeVirtualizedViewer,
  Virtualizer: FakeVirtualizer,
}))
// The pools answer the diffs they are asked to highlight with one made-up line per file line.
const primed: { deletionLines: string[]; additionLines: string[] }[] = []
const highlightedByPool = new Map<unknown, unknown>()
// Set by a test that answers the pool's highlighting itself.
let held: (() => void)[] | undefined
vi.mock('./worker_pools', () => ({
  workerPool: (style: string) => ({
    style,
    getDiffResultCache: (diff: unknown) => highlightedByPool.get(diff),
    primeDiffHighlightCache: async (diff: { deletionLines: string[]; additionLines: string[] }) => {
      primed.push(diff)
      if (held) await new Promise<void>((resolve) => held!.push(resolve))
      const code = { deletionLines: diff.deletionLines.map((l) => `lit ${l}`), additionLines: diff.additionLines.map((l) => `lit ${l}`) }
      highlightedByPool.set(diff, { result: { code, themeStyles: 'theme', baseThemeType: 'dark' }, options: { pool: style } })
    },
  }),
}))
// Comparisons in the worker, each settled by the test.
const comparisons: { after: string; resolve(fileDiff: unknown): void; reject(error: Error): void }[] = []
vi.mock('./compare_files', () => ({
  compareFiles: (_: unknown, newFile: { contents: string }) =>
    new Promise((resolve, reject) => comparisons.push({ after: newFile.contents, resolve, reject })),
}))

const { Diff, PAGE_COMPARE_LINES } = await import('./diff_view')
const { WorkerTimeout } = await import('../worker_requests')
const { Code } = await import('./code_view')
const { topCut } = await import('./view_first')
const { parseDiffFromFile } = await import('@pierre/diffs')

let narrow = false
const queryListeners: (() => void)[] = []
beforeEach(() => {
  made.length = 0
  virtualizers.length = 0
  comparisons.length = 0
  primed.length = 0
  highlightedByPool.clear()
  held = undefined
  narrow = false
  vi.stubGlobal('matchMedia', (query: string) => ({
    get matches() {
      return query === '(max-width: 640px)' && narrow
    },
    addEventListener: (_: string, listener: () => void) => queryListeners.push(listener),
    removeEventListener: () => {},
  }))
})
afterEach(() => {
  cleanup()
  vi.unstubAllGlobals()
})

describe('Diff', () => {
  it('renders both files with the defaults on the unified pool', () => {
    const { container } = render(() => (
      <Diff before={{ name: 'a.ts', contents: 42 }} after={{ name: 'a.ts', contents: 'const a = 1\n', extra: 'kept' }} class="x" />
    ))
    const [viewer] = made
    expect(viewer.pool.style).toBe('unified')
    expect(viewer.options).toMatchObject({
      theme: 'Quenra',
      themeType: 'system',
      diffStyle: 'unified',
      diffIndicators: 'bars',
      lineDiffType: 'none',
      expansionLineCount: 20,
      maxLineDiffLength: 1000,
      disableFileHeader: true,
      disableLineNumbers: false,
      overflow: 'wrap',
    })
    expect(viewer.options).not.toHaveProperty('class')
    const input = viewer.renders[0] as { oldFile: Record<string, unknown>; newFile: Record<string, unknown>; containerWrapper: HTMLElement }
    expect(input.oldFile).toEqual({ name: 'a.ts', contents: '', lang: 'typescript' })
    expect(input.newFile).toEqual({
      name: 'a.ts',
      contents: 'const a = 1\n',
      extra: 'kept',
      lang: 'typescript',
      cacheKey: fnv1aHash('const a = 1\n'),
    })
    const root = container.querySelector('[data-component="diff"]') as HTMLElement
    expect(input.containerWrapper).toBe(root)
    expect(root.className).toBe('')
    expect(root.style.getPropertyValue('--diffs-line-height')).toBe('24px')
  })

  it('marks words on the split pool, lets other properties override the defaults, and shows a rare language as text', () => {
    render(() => (
      <Diff before={{ name: 'x.zzz', contents: 'a' }} after={{ name: 'x.zzz', contents: 'b' }} diffStyle="split" expansionLineCount={5} />
    ))
    const [viewer] = made
    expect(viewer.pool.style).toBe('split')
    expect(viewer.options).toMatchObject({ diffStyle: 'split', lineDiffType: 'word-alt', expansionLineCount: 5 })
    expect((viewer.renders[0] as { newFile: { lang: string } }).newFile.lang).toBe('text')
  })

  it('renders afresh with a new viewer when an input or the window width changes', () => {
    const [after, setAfter] = createSignal('one')
    render(() => <Diff before={{ name: 'a.md', contents: '' }} after={{ name: 'a.md', contents: after() }} />)
    setAfter('two')
    expect(made.map((v) => v.cleaned)).toEqual([true, false])
    expect((made[1].renders[0] as { newFile: { contents: string } }).newFile.contents).toBe('two')
    narrow = true
    queryListeners.forEach((listener) => listener())
    expect(made).toHaveLength(3)
    expect(made[2].options.disableLineNumbers).toBe(true)
    cleanup()
    expect(made[2].cleaned).toBe(true)
  })
})

describe('a large diff', () => {
  it('draws only near the view, through one virtualizer per scroller that goes with its last diff', () => {
    const big = Array.from({ length: 600 }, (_, i) => `line ${i}`).join('\n')
    const [shown, setShown] = createSignal(2)
    const { container } = render(() => (
      <div data-testid="scroller" style={{ 'overflow-y': 'auto' }}>
        <Diff before={{ name: 'a.ts', contents: 'small' }} after={{ name: 'a.ts', contents: 'still small' }} />
        <Show when={shown() > 0}>
          <Diff before={{ name: 'b.ts', contents: big }} after={{ name: 'b.ts', contents: `${big}\nmore` }} />
        </Show>
        <Show when={shown() > 1}>
          <Diff before={{ name: 'c.ts', contents: big }} after={{ name: 'c.ts', contents: `${big}\nmore` }} />
        </Show>
      </div>
    ))
    const scroller = container.querySelector('[data-testid="scroller"]')
    expect(made.map((v) => v instanceof FakeVirtualizedViewer)).toEqual([false, true, true])
    expect(virtualizers).toHaveLength(1)
    expect(virtualizers[0].root).toBe(scroller)
    expect((made[1] as FakeVirtualizedViewer).virtualizer).toBe(virtualizers[0])
    expect([...container.querySelectorAll('[data-component="diff"]')].map((e) => e.getAttribute('data-virtualized'))).toEqual([
      'false',
      'true',
      'true',
    ])
    expect(made[1].options.parseDiffOptions).toEqual({ preferredDiffLib: '@pierre/patches' })
    setShown(1)
    expect(virtualizers[0].cleaned).toBe(false)
    setShown(0)
    expect(virtualizers[0].cleaned).toBe(true)
  })
  it('renders the diff compared in the worker with both files, compares on the page when the worker fails, and drops a late one', async () => {
    const big = Array.from({ length: 600 }, (_, i) => `line ${i}`).join('\n')
    const [after, setAfter] = createSignal(`${big}\none`)
    render(() => <Diff before={{ name: 'a.ts', contents: big }} after={{ name: 'a.ts', contents: after() }} />)
    expect(made[0].renders).toEqual([])
    comparisons[0].resolve({ compared: 'one' })
    await Promise.resolve()
    expect(made[0].renders[0]).toMatchObject({
      fileDiff: { compared: 'one' },
      oldFile: { contents: big },
      newFile: { contents: `${big}\none` },
    })

    setAfter(`${big}\ntwo`)
    comparisons[1].reject(new Error('no worker'))
    await Promise.resolve()
    expect(made[1].renders).toHaveLength(1)
    expect(made[1].renders[0]).toMatchObject({ fileDiff: undefined, newFile: { contents: `${big}\ntwo` } })

    // Files the worker could not compare in time are not compared on the page: the new text shows as it is.
    setAfter(`${big}\nlate`)
    comparisons[2].reject(new WorkerTimeout('Diff', 10_000))
    await Promise.resolve()
    expect(made[2].renders).toEqual([])
    expect(document.querySelector('[data-component="diff"] [data-slot="diff-plain"]')?.textContent).toBe(`${big}\nlate`)

    // A comparison that comes after the files changed, or after the view went, is not shown.
    setAfter(`${big}\nthree`)
    setAfter(`${big}\nfour`)
    comparisons[3].resolve({ compared: 'three' })
    await Promise.resolve()
    expect(made[3].renders).toEqual([])
    cleanup()
    comparisons[4].resolve({ compared: 'four' })
    await Promise.resolve()
    expect(made[4].renders).toEqual([])
  })
  it('shows a rewrite too large to compare on the page as the new text when its worker fails, whatever the failure; a small edit of a large file is compared', async () => {
    const lines = (word: string, n: number) => Array.from({ length: n }, (_, i) => `${word} ${i}`).join('\n')
    const before = lines('old', PAGE_COMPARE_LINES)
    const [after, setAfter] = createSignal(lines('new', PAGE_COMPARE_LINES / 2 + 1))
    render(() => <Diff before={{ name: 'a.ts', contents: before }} after={{ name: 'a.ts', contents: after() }} />)
    const failures = [
      new Error('No worker to compare the files in'),
      new Error('The Diff worker failed'),
      new WorkerTimeout('Diff', 10_000),
    ]
    for (const [n, error] of failures.entries()) {
      if (n > 0) setAfter(lines(`new${n}`, PAGE_COMPARE_LINES / 2 + 1))
      comparisons[n].reject(error)
      await Promise.resolve()
      expect(made[n].renders, error.message).toEqual([])
      expect(document.querySelector('[data-component="diff"] [data-slot="diff-plain"]')?.textContent).toBe(after())
    }
    // A line added to the same large file is cheap to compare wherever it is done.
    setAfter(`${before}\nadded`)
    comparisons[3].reject(failures[0])
    await Promise.resolve()
    expect(made[3].renders).toHaveLength(1)
    expect(made[3].renders[0]).toMatchObject({ fileDiff: undefined, newFile: { contents: `${before}\nadded` } })
  })
})

describe('a large diff, its first rows first', () => {
  // 3,000 lines, every tenth changed, in a window 480 px high: 20 rows in view, 40 asked for.
  const before = Array.from({ length: 3000 }, (_, i) => `line ${i}`)
  const after = before.map((line, i) => (i % 10 === 3 ? `${line} changed` : line))

  it.each(['unified', 'split'] as const)('hands the %s viewer its first rows highlighted before the whole diff', async (style) => {
    vi.stubGlobal('innerHeight', 480)
    const oldText = `${before.join('\n')}\n`
    const newText = `${after.join('\n')}\n`
    const whole = parseDiffFromFile({ name: 'a.ts', contents: oldText }, { name: 'a.ts', contents: newText })
    render(() => <Diff before={{ name: 'a.ts', contents: oldText }} after={{ name: 'a.ts', contents: newText }} diffStyle={style} />)
    comparisons[0].resolve(whole)
    const viewer = made[0] as FakeVirtualizedViewer
    await vi.waitFor(() => expect(viewer.early).toHaveLength(1))
    const cut = topCut(whole, style, 40)!
    // Both files cut where a hunk starts, past the rows asked for, and only those lines asked of the pool.
    expect(cut.deletions).toBeGreaterThanOrEqual(40)
    expect(cut.deletions).toBeLessThan(80)
    expect(primed[0].deletionLines).toEqual(before.slice(0, cut.deletions).map((l) => `${l}\n`))
    expect(primed[0].additionLines).toEqual(after.slice(0, cut.additions).map((l) => `${l}\n`))
    const [diff, result, options, final] = viewer.early[0] as [
      unknown,
      { code: Record<string, string[]>; themeStyles: string },
      unknown,
      boolean,
    ]
    expect(diff).toBe(whole)
    expect(final).toBe(false)
    expect(options).toEqual({ pool: style })
    expect(result.themeStyles).toBe('theme')
    expect(result.code.deletionLines).toEqual(before.slice(0, cut.deletions).map((l) => `lit ${l}\n`))
    expect(result.code.additionLines).toEqual(after.slice(0, cut.additions).map((l) => `lit ${l}\n`))
  })

  it('asks nothing when the whole diff is highlighted already, or the view went meanwhile', async () => {
    const oldText = `${before.join('\n')}\n`
    const whole = parseDiffFromFile({ name: 'a.ts', contents: oldText }, { name: 'a.ts', contents: `${after.join('\n')}\n` })
    highlightedByPool.set(whole, { result: {}, options: {} })
    render(() => <Diff before={{ name: 'a.ts', contents: oldText }} after={{ name: 'a.ts', contents: `${after.join('\n')}\n` }} />)
    comparisons[0].resolve(whole)
    await vi.waitFor(() => expect(made[0].renders).toHaveLength(1))
    expect(primed).toEqual([])
    highlightedByPool.clear()
    held = []
    const [shown, setShown] = createSignal(true)
    render(() => (
      <Show when={shown()}>
        <Diff before={{ name: 'b.ts', contents: oldText }} after={{ name: 'b.ts', contents: `${after.join('\n')}\n` }} />
      </Show>
    ))
    comparisons[1].resolve(parseDiffFromFile({ name: 'b.ts', contents: oldText }, { name: 'b.ts', contents: `${after.join('\n')}\n` }))
    await vi.waitFor(() => expect(primed).toHaveLength(1))
    setShown(false)
    held.forEach((release) => release())
    await vi.waitFor(() => expect(highlightedByPool.size).toBe(1))
    expect((made[0] as FakeVirtualizedViewer).early).toEqual([])
    expect((made[1] as FakeVirtualizedViewer).early).toEqual([])
  })
})

describe('Code', () => {
  it('renders on the unified pool, shows exactly the given selection and reports none as undefined', () => {
    const [selected, setSelected] = createSignal<{ start: number; end: number } | undefined>({ start: 2, end: 4 })
    const reported = vi.fn()
    const { container } = render(() => (
      <Code
        file={{ name: 'a.ts', contents: 'x', cacheKey: 'k1' }}
        selectedLines={selected()}
        onLineSelected={reported}
        class="code"
        overflow="scroll"
      />
    ))
    const [viewer] = made
    expect(viewer.pool.style).toBe('unified')
    expect(viewer.options).toMatchObject({ overflow: 'scroll', diffStyle: 'unified' })
    expect(viewer.renders[0]).toMatchObject({ file: { name: 'a.ts', contents: 'x', cacheKey: 'k1' }, forceRender: true })
    expect(viewer.selections).toEqual([{ start: 2, end: 4 }])
    setSelected(undefined)
    expect(viewer.selections.at(-1)).toBeNull()
    ;(viewer.options.onLineSelected as (r: unknown) => void)(null)
    expect(reported).toHaveBeenCalledWith(undefined)
    expect(container.querySelector('[data-component="code"]')!.className).toBe('code')
  })

  it('draws a file that grows past a thousand lines only near the view, through the scroller that holds it', () => {
    const [contents, setContents] = createSignal('x')
    const { container } = render(() => (
      <div style={{ 'overflow-y': 'auto' }} data-testid="scroller">
        <Code file={{ name: 'a.md', contents: contents() }} />
      </div>
    ))
    const code = () => container.querySelector('[data-component="code"]')!
    expect(made[0]).not.toBeInstanceOf(FakeVirtualizedViewer)
    expect(code().getAttribute('data-virtualized')).toBe('false')
    const large = Array.from({ length: 50_000 }, (_, i) => `line ${i}`).join('\n')
    setContents(large)
    const viewer = made[1] as FakeVirtualizedViewer
    expect(viewer).toBeInstanceOf(FakeVirtualizedViewer)
    expect(made[0].cleaned).toBe(true)
    expect(viewer.virtualizer.root).toBe(container.querySelector('[data-testid="scroller"]'))
    expect(viewer.renders.at(-1)).toMatchObject({ file: { contents: large }, forceRender: true })
    expect(code().getAttribute('data-virtualized')).toBe('true')
    // A change of a large file keeps its viewer; the file going away gives its virtualizer back.
    setContents(`${large}\nmore`)
    expect(made).toHaveLength(2)
    cleanup()
    expect(viewer.cleaned).toBe(true)
    expect(virtualizers[0].cleaned).toBe(true)
  })

  it('turns a text selection into the viewer selection on mouse-up while line selection is on', () => {
    const { container } = render(() => <Code file={{ name: 'a.ts', contents: 'x' }} enableLineSelection />)
    const root = container.querySelector('[data-component="code"]') as HTMLElement
    const host = document.createElement('diffs-container')
    root.append(host)
    // The real element makes its own shadow root.
    ;(host.shadowRoot ?? host.attachShadow({ mode: 'open' })).innerHTML =
      '<code data-code data-additions><div data-line="3">c</div><div data-line="7">g</div></code>'
    const [three, seven] = Array.from(host.shadowRoot!.querySelectorAll('[data-line]'))
    vi.spyOn(window, 'getSelection').mockReturnValue({
      anchorNode: seven.firstChild,
      focusNode: three.firstChild,
      isCollapsed: false,
    } as never)
    root.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }))
    expect(made[0].selections.at(-1)).toEqual({ start: 7, end: 3, side: 'additions' })
  })
})
