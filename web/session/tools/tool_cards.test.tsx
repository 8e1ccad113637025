import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { createSignal, type JSX } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { directoryStore, reply, SessionHarness, toolPart, userMessage } from '../test_fixtures'
import './builtin_cards'
import { GenericToolCard, ToolCard } from './tool_card'
import { ToolRegistry, type ToolRenderProps } from './tool_registry'

afterEach(cleanup)

const props = (tool: string, over: Partial<ToolRenderProps> = {}): ToolRenderProps => ({
  tool,
  input: {},
  metadata: {},
  status: 'completed',
  forceOpen: false,
  ...over,
})

function renderCard(tool: string, over: Partial<ToolRenderProps> = {}, harness: Record<string, unknown> = {}) {
  const [store] = directoryStore()
  const Card = ToolRegistry.render(tool) ?? GenericToolCard
  return render(() => (
    <SessionHarness store={store} {...harness}>
      <Card {...props(tool, over)} />
    </SessionHarness>
  ))
}

const slot = (name: string, root: ParentNode = document) => root.querySelector(`[data-slot="${name}"]`)
const slots = (name: string, root: ParentNode = document) =>
  Array.from(root.querySelectorAll(`[data-slot="${name}"]`), (el) => el.textContent)
const open = () => fireEvent.click(slot('collapsible-trigger')!)
const isOpen = () => slot('collapsible-trigger')!.getAttribute('aria-expanded') === 'true'

describe('tool registry', { timeout: 20_000 }, () => {
  it('finds a card by exact name, else by the name before the first "_"', () => {
    const Marker = (() => null) as unknown as (p: ToolRenderProps) => JSX.Element
    expect(ToolRegistry.render('read')).toBeDefined()
    expect(ToolRegistry.render('bash_run')).toBe(ToolRegistry.render('bash'))
    expect(ToolRegistry.render('web')).toBeUndefined()
    expect(ToolRegistry.render('github_search')).toBeUndefined()
    ToolRegistry.register({ name: 'database', render: Marker })
    expect(ToolRegistry.render('database_query')).toBe(Marker)
    const original = ToolRegistry.render('read')!
    ToolRegistry.register({ name: 'read', render: Marker })
    expect(ToolRegistry.render('read')).toBe(Marker)
    ToolRegistry.register({ name: 'read', render: original })
  })
})

describe('tool card shell', { timeout: 20_000 }, () => {
  it('opens when forced, stays closed after the user closes it, and opens again on the next force', () => {
    const [force, setForce] = createSignal(false)
    render(() => (
      <ToolCard icon="mcp" trigger={{ title: 'T' }} forceOpen={force()}>
        <p>body</p>
      </ToolCard>
    ))
    // Closed cards do not build their body.
    expect(screen.queryByText('body')).toBeNull()
    setForce(true)
    expect(screen.getByText('body')).toBeTruthy()
    open()
    expect(isOpen()).toBe(false)
    setForce(false)
    setForce(true)
    expect(isOpen()).toBe(true)
  })

  it('has no arrow and no body without children, and a clickable subtitle that does not toggle', () => {
    const onSubtitle = vi.fn()
    render(() => (
      <ToolCard
        icon="mcp"
        tool="read"
        status="running"
        trigger={{ title: 'Read', subtitle: 'a.ts', args: ['limit=5'] }}
        onSubtitleClick={onSubtitle}
      />
    ))
    expect(slot('collapsible-arrow')).toBeNull()
    const row = document.querySelector('[data-component="tool-trigger"]')!
    expect([row.getAttribute('data-tool'), row.getAttribute('data-status')]).toEqual(['read', 'running'])
    expect(slots('basic-tool-tool-arg')).toEqual(['limit=5'])
    const subtitle = slot('basic-tool-tool-subtitle') as HTMLElement
    expect(subtitle.classList.contains('clickable')).toBe(true)
    const expanded = () => slot('collapsible-trigger')!.getAttribute('aria-expanded')
    const before = expanded()
    fireEvent.click(subtitle)
    expect(onSubtitle).toHaveBeenCalledTimes(1)
    expect(expanded()).toBe(before)
  })

  it('the generic card shows input as JSON and output as plain text, with its own title rules', () => {
    const { unmount } = render(() => <GenericToolCard {...props('mcp_thing', { status: 'running', metadata: { title: '' } })} />)
    expect(slot('basic-tool-tool-title')!.textContent).toBe('mcp_thing')
    expect(slot('basic-tool-tool-subtitle')!.textContent).toBe('Running...')
    expect(document.querySelector('[data-component="tool-trigger"]')!.hasAttribute('data-tool')).toBe(false)
    open()
    expect(document.querySelector('[data-component="generic-tool-content"]')!.children).toHaveLength(0)
    unmount()

    render(() => (
      <GenericToolCard {...props('mcp_thing', { input: { q: { deep: 1 } }, output: '**not markdown**', metadata: { title: 'Docs' } })} />
    ))
    expect(slot('basic-tool-tool-title')!.textContent).toBe('Docs')
    expect(slot('basic-tool-tool-subtitle')).toBeNull()
    open()
    expect(slot('generic-tool-code')!.textContent).toBe('{\n  "q": {\n    "deep": 1\n  }\n}')
    expect(slot('generic-tool-output')!.textContent).toBe('**not markdown**')
  })
})

describe('built-in cards', { timeout: 20_000 }, () => {
  it('read shows only the arguments that are set and never opens', () => {
    renderCard('read', { input: { filePath: '/home/u/proj/src/a.ts', offset: 0, limit: 200 } })
    expect(slot('basic-tool-tool-subtitle')!.textContent).toBe('a.ts')
    expect(slots('basic-tool-tool-arg')).toEqual(['limit=200'])
    expect(slot('collapsible-arrow')).toBeNull()
  })

  it.each([
    ['list', { path: '/home/u/proj/src/lib' }, '/src/', []],
    ['glob', { path: '/home/u/proj/src', pattern: '**/*.ts' }, '/', ['pattern=**/*.ts']],
    ['grep', { path: '', pattern: 'TODO', include: '*.ts' }, '/', ['pattern=TODO', 'include=*.ts']],
    ['webfetch', { url: 'https://example.com/x', format: 'markdown' }, 'https://example.com/x', ['format=markdown']],
  ])('%s shows its folder or address and arguments, and an arrow before any output', (tool, input, subtitle, args) => {
    renderCard(tool, { input, status: 'running' })
    expect(slot('basic-tool-tool-subtitle')!.textContent).toBe(subtitle)
    expect(slots('basic-tool-tool-arg')).toEqual(args)
    expect(slot('collapsible-arrow')).not.toBeNull()
    open()
    expect(document.querySelector('[data-component="tool-output"]')).toBeNull()
  })

  it('bash falls back to the metadata command and fences output that holds a fence of its own', async () => {
    renderCard('bash', { input: { description: 'Show it' }, metadata: { command: 'cat a.md' }, output: '```\nx\n```' })
    expect(slot('basic-tool-tool-subtitle')!.textContent).toBe('Show it')
    open()
    const code = await vi.waitFor(
      () => {
        const element = document.querySelector('[data-component="tool-output"] [data-component="markdown"] pre')
        if (!element) throw new Error('not parsed yet')
        return element
      },
      { timeout: 15_000 },
    )
    // One code block holding the command line, an empty line and the output, fence included.
    expect(code.textContent).toBe('$ cat a.md\n\n```\nx\n```')
  })

  it('edit shows the folder and file, the counts, the diff and the first three errors of that file', () => {
    const error = (line: number) => ({ severity: 1, message: `bad ${line}`, range: { start: { line, character: 2 } } })
    renderCard('edit', {
      input: { filePath: '/home/u/proj/src/a.ts', oldString: 'a', newString: 'b' },
      metadata: {
        filediff: { file: 'src/a.ts', path: '/home/u/proj/src/a.ts', before: 'one', after: 'two', additions: 3, deletions: 1 },
        diagnostics: { '/home/u/proj/src/a.ts': [error(0), { severity: 2, message: 'warn' }, error(4), error(5), error(6)] },
      },
    })
    expect([
      slot('message-part-title')!.textContent,
      slot('message-part-directory')!.textContent,
      slot('message-part-filename')!.textContent,
    ]).toEqual(['Edit', '/src/', 'a.ts'])
    expect([slot('diff-changes-additions')!.textContent, slot('diff-changes-deletions')!.textContent]).toEqual(['+3', '-1'])
    open()
    const diff = document.querySelector('[data-component="diff"]')!
    expect([diff.getAttribute('data-name'), diff.getAttribute('data-before'), diff.getAttribute('data-after')]).toEqual([
      'src/a.ts',
      'one',
      'two',
    ])
    expect(slots('diagnostic-location')).toEqual(['[1:3]', '[5:3]', '[6:3]'])
    expect(slots('diagnostic-label')).toEqual(['Error', 'Error', 'Error'])
  })

  it('edit without diff metadata diffs the strings; without any path it shows no diff', () => {
    const { unmount } = renderCard('edit', { input: { filePath: 'a.ts', oldString: 'old', newString: 'new' } })
    open()
    expect(document.querySelector('[data-component="diff"]')!.getAttribute('data-before')).toBe('old')
    expect(slot('message-part-directory')).toBeNull()
    unmount()
    renderCard('edit', { input: {} })
    open()
    expect(document.querySelector('[data-component="diff"]')).toBeNull()
  })

  it('write of an empty file shows no code but still its errors', () => {
    renderCard('write', {
      input: { filePath: '/p/empty.ts', content: '' },
      metadata: { diagnostics: { '/p/empty.ts': [{ severity: 1, message: 'empty module', range: { start: { line: 0, character: 0 } } }] } },
    })
    open()
    expect(document.querySelector('[data-component="code"]')).toBeNull()
    expect(slots('diagnostic-message')).toEqual(['empty module'])
  })

  it('todowrite prefers the metadata list, counts what is done and is open from the start', () => {
    const todos = [
      { content: 'a', status: 'completed' },
      { content: 'b', status: 'completed' },
      { content: 'c', status: 'pending' },
      { content: 'd', status: 'in_progress' },
      { content: 'e', status: 'pending' },
    ]
    renderCard('todowrite', { input: { todos: [{ content: 'ignored' }] }, metadata: { todos } })
    expect(slot('basic-tool-tool-subtitle')!.textContent).toBe('2/5')
    const items = Array.from(document.querySelectorAll('[data-slot="message-part-todo-content"]'))
    expect(items.map((item) => [item.textContent, item.getAttribute('data-completed')])).toEqual(
      todos.map((t) => [t.content, String(t.status === 'completed')]),
    )
    expect(document.querySelectorAll('[data-component="checkbox"][data-checked]')).toHaveLength(2)
  })

  it('question counts the questions and fills in the answers when they arrive', () => {
    const [store] = directoryStore()
    const [metadata, setMetadata] = createSignal<Record<string, unknown>>({})
    const questions = [{ question: 'A?' }, { question: 'B?' }, { question: 'C?' }]
    render(() => (
      <SessionHarness store={store}>
        {(() => {
          const Card = ToolRegistry.render('question')!
          return <Card {...props('question', { input: { questions } })} metadata={metadata()} />
        })()}
      </SessionHarness>
    ))
    expect(slot('basic-tool-tool-subtitle')!.textContent).toBe('3 câu hỏi')
    open()
    expect(slots('answer-text')).toEqual(['(chờ trả lời)', '(chờ trả lời)', '(chờ trả lời)'])
    setMetadata({ answers: [['x'], ['y', 'z'], []] })
    expect(slot('basic-tool-tool-subtitle')!.textContent).toBe('3 đã trả lời')
    expect(slots('answer-text')).toEqual(['x', 'y, z', '(chờ trả lời)'])
  })

  it('task titles the sub-agent, opens its child session, and shows the child call with its permission', () => {
    const [store, setStore] = directoryStore()
    const navigate = vi.fn()
    const Card = ToolRegistry.render('task')!
    render(() => (
      <SessionHarness store={store} onNavigateToSession={navigate}>
        <Card
          {...props('task', {
            status: 'running',
            input: { subagent_type: 'explore', description: 'Find it' },
            metadata: {
              sessionId: 'child',
              summary: [
                { tool: 'glob', state: { title: '**/x' } },
                { tool: 'database', state: {} },
                { tool: 'zap', state: { title: '' } },
              ],
            },
          })}
        />
      </SessionHarness>
    ))
    const title = slot('basic-tool-tool-title')!
    expect([title.textContent, title.className]).toEqual(['explore Agent', 'capitalize'])
    expect(slots('task-tool-title')).toEqual(['Glob', 'Phân tích', 'zap'])
    expect(slots('task-tool-subtitle')).toEqual(['**/x'])
    fireEvent.click(slot('basic-tool-tool-subtitle')!)
    expect(navigate).toHaveBeenCalledWith('child')

    setStore('message', 'child', [userMessage('m1', { sessionID: 'child' }), reply('m2', 'm1', { sessionID: 'child' })])
    setStore('part', 'm2', [toolPart('p1', 'm2', 'edit', { status: 'running', input: { filePath: '/home/u/proj/x.md' } })])
    setStore('permission', 'child', [{ id: 'per1', sessionID: 'child', permission: 'edit', tool: { messageID: 'm2', callID: 'call_p1' } }])
    const wrapper = document.querySelector('[data-component="tool-part-wrapper"]')!
    expect(wrapper.getAttribute('data-permission')).toBe('true')
    expect(slot('message-part-title')!.textContent).toBe('Edit')
    expect(document.querySelectorAll('[data-component="permission-prompt"] button')).toHaveLength(3)
    setStore('permission', 'child', [])
    expect(document.querySelector('[data-component="permission-prompt"]')).toBeNull()
    expect(slot('basic-tool-tool-title')!.textContent).toBe('explore Agent')
  })
})
