import { createRoot } from 'solid-js'
import { createStore } from 'solid-js/store'
import { describe, expect, it, vi } from 'vitest'
import type { DirectoryPair } from '../../client/global_sync'
import type { QuenraClient } from '../../client/quenra_client'
import { initialDirectoryStore, type DirectoryStore } from '../../client/types'
import type { PromptPart } from '../prompt_types'
import { textPrompt } from './prompt_text'
import { createSender, parseSlashCommand, type ComposerMode, type SendDeps, type SendTabs } from './send'

const image: PromptPart = { type: 'image', id: 'img', filename: 'a.png', mime: 'image/png', dataUrl: 'data:image/png;base64,AA' }

function fakeClient(overrides: Record<string, (...args: any[]) => Promise<unknown>> = {}) {
  const calls: [string, Record<string, unknown>][] = []
  const op = (name: string) => (params: Record<string, unknown>) => {
    calls.push([name, params])
    return overrides[name]?.(params) ?? Promise.resolve({ data: name === 'session.create' ? { id: 'ses_new' } : {} })
  }
  const client = {
    session: {
      create: op('session.create'),
      prompt: op('session.prompt'),
      command: op('session.command'),
      shell: op('session.shell'),
      abort: op('session.abort'),
    },
    worktree: { create: op('worktree.create') },
  } as unknown as QuenraClient
  return { client, calls }
}

function setup(
  options: {
    draft?: PromptPart[]
    mode?: ComposerMode
    sessionID?: string
    working?: boolean
    model?: boolean
    worktree?: string
    client?: ReturnType<typeof fakeClient>
    tabs?: { all: string[]; active?: string }
  } = {},
) {
  const log: string[] = []
  const main = options.client ?? fakeClient()
  const other = fakeClient()
  const stores = new Map<string, DirectoryPair>()
  const tabs = new Map<string, { all: string[]; active?: string }>([['/w', options.tabs ?? { all: [] }]])
  let draft = options.draft ?? textPrompt('hello')
  const deps: SendDeps = {
    draft: () => draft,
    mode: () => options.mode ?? 'normal',
    sessionID: () => options.sessionID,
    working: () => options.working ?? false,
    agent: () => ({ name: 'build' }),
    model: () => (options.model === false ? undefined : { id: 'scripted', provider: { id: 'zelvo' } }),
    variant: () => undefined,
    directory: '/w',
    client: main.client,
    clientFor: (directory) => (log.push(`client ${directory}`), other.client),
    store(directory) {
      if (!stores.has(directory)) {
        const initial = initialDirectoryStore()
        initial.session = [{ id: 'ses_open', title: 'x', time: { created: 1 } } as DirectoryStore['session'][number]]
        initial.command = [{ name: 'review' }]
        stores.set(directory, createStore<DirectoryStore>(initial))
      }
      return stores.get(directory)!
    },
    newSessionWorktree: () => options.worktree ?? 'main',
    onNewSessionWorktreeReset: () => log.push('worktree reset'),
    tabs: (key): SendTabs => ({
      all: () => tabs.get(key)?.all ?? [],
      active: () => tabs.get(key)?.active,
      setAll: (all) => tabs.set(key, { ...tabs.get(key), all }),
      setActive: (active) => tabs.set(key, { all: tabs.get(key)?.all ?? [], active }),
    }),
    navigate: (path) => log.push(`navigate ${path}`),
    toast: (toast) => log.push(`toast ${toast.title}: ${toast.description}`),
    contextFiles: () => [],
    addToHistory: (prompt, mode) => log.push(`history ${mode}`),
    leaveHistory: () => {},
    clearComposer: () => ((draft = textPrompt('')), log.push('clear')),
    composerEmpty: () => draft.every((part) => part.type === 'text' && part.content === ''),
    restoreComposer: (parts, mode) => ((draft = parts), log.push(`restore ${mode}`)),
  }
  const sender = createSender(deps)
  return {
    sender,
    log,
    calls: main.calls,
    otherCalls: other.calls,
    stores,
    tabs,
    draft: () => draft,
    type: (text: string) => (draft = textPrompt(text)),
  }
}

const run = <T>(fn: () => Promise<T>) => createRoot(fn)

describe('send', () => {
  it.each<[string, Parameters<typeof setup>[0], string[]]>([
    ['a blank draft on an idle session does nothing', { draft: textPrompt('  \n'), sessionID: 'ses_open' }, []],
    ['a blank draft on a working session aborts it', { draft: textPrompt(' '), sessionID: 'ses_open', working: true }, ['session.abort']],
    ['without a model: a toast, and no history', { model: false, sessionID: 'ses_open' }, []],
    ['a session id the store does not know stops after the history', { sessionID: 'ses_unknown' }, []],
  ])('%s', async (_name, options, calls) => {
    const t = setup(options)
    await run(() => t.sender.send())
    expect(t.calls.map(([name]) => name)).toEqual(calls)
    if (options?.model === false)
      expect(t.log).toEqual(['toast Select an agent and model: Choose an agent and model before sending a prompt.'])
  })

  it('creates the session on the new-session view, copies its tabs and navigates before posting the prompt', async () => {
    const t = setup({ tabs: { all: ['file://a.ts', 'context'], active: 'context' } })
    await run(() => t.sender.send())
    expect(t.calls.map(([name]) => name)).toEqual(['session.create', 'session.prompt'])
    expect(t.log).toEqual(['history normal', 'worktree reset', 'navigate /session/ses_new', 'clear'])
    expect(t.tabs.get('/w/ses_new')).toEqual({ all: ['file://a.ts', 'context'], active: 'context' })
    const [, body] = t.calls[1]
    expect(body).toMatchObject({ sessionID: 'ses_new', agent: 'build', model: { modelID: 'scripted', providerID: 'zelvo' } })
    expect(body).not.toHaveProperty('variant')
    const [store] = t.stores.get('/w')!
    expect(store.message.ses_new.map((m) => m.id)).toEqual([body.messageID])
    expect(store.part[body.messageID as string].map((p) => p.type)).toEqual(['text'])
  })

  it('creates the worktree first and sends into it', async () => {
    const t = setup({ worktree: 'create', client: fakeClient({ 'worktree.create': async () => ({ data: { path: '/wt/one' } }) }) })
    await run(() => t.sender.send())
    expect(t.calls.map(([name, params]) => [name, params.directory])).toEqual([['worktree.create', '/w']])
    expect(t.otherCalls.map(([name]) => name)).toEqual(['session.create', 'session.prompt'])
    expect(t.stores.get('/wt/one')![0].message.ses_new).toHaveLength(1)
    expect(t.log.slice(0, 3)).toEqual(['history normal', 'client /wt/one', 'worktree reset'])
  })

  it.each([
    ['a failure', async () => Promise.reject({ data: { message: 'disk full' } }), 'toast Failed to create worktree: disk full'],
    ['an answer without a path', async () => ({ data: {} }), 'toast Failed to create worktree: Request failed'],
  ])('stops on %s of the worktree creation', async (_name, answer, toast) => {
    const t = setup({ worktree: 'create', client: fakeClient({ 'worktree.create': answer }) })
    await run(() => t.sender.send())
    expect(t.log).toEqual(['history normal', toast])
    expect(t.draft()).toEqual(textPrompt('hello'))
  })

  it('sends a listed slash command with its arguments, keeping doubled spaces, and images as file parts', async () => {
    const t = setup({ sessionID: 'ses_open', draft: [...textPrompt('/review word  word'), image] })
    await run(() => t.sender.send())
    const [[name, body]] = t.calls
    expect(name).toBe('session.command')
    expect(body).toMatchObject({ command: 'review', arguments: 'word  word', model: 'zelvo/scripted', agent: 'build' })
    expect(body.parts).toEqual([
      {
        id: expect.stringMatching(/^prt_/),
        type: 'file',
        mime: 'image/png',
        url: image.type === 'image' && image.dataUrl,
        filename: 'a.png',
      },
    ])
  })

  it.each<[string, ComposerMode, string]>([
    ['an unlisted slash word goes as a prompt', 'normal', 'session.prompt'],
    ['a slash word in shell mode goes to the shell', 'shell', 'session.shell'],
  ])('%s', async (_name, mode, operation) => {
    const t = setup({ sessionID: 'ses_open', draft: textPrompt('/nosuch x'), mode })
    await run(() => t.sender.send())
    expect(t.calls.map(([name]) => name)).toEqual([operation])
    expect(t.log).toEqual([`history ${mode}`, 'clear'])
  })

  it('takes the optimistic message back and restores the draft when the prompt fails', async () => {
    const t = setup({
      sessionID: 'ses_open',
      client: fakeClient({ 'session.prompt': async () => Promise.reject(new Error('Internal Server Error')) }),
    })
    await run(() => t.sender.send())
    const [, body] = t.calls[0]
    const [store] = t.stores.get('/w')!
    expect(store.message.ses_open ?? []).toEqual([])
    expect(store.part[body.messageID as string]).toBeUndefined()
    expect(t.log).toEqual(['history normal', 'clear', 'toast Failed to send prompt: Internal Server Error', 'restore normal'])
    expect(t.draft()).toEqual(textPrompt('hello'))
  })

  it('keeps what was typed after a send that then fails', async () => {
    let fail!: (error: unknown) => void
    const t = setup({
      sessionID: 'ses_open',
      mode: 'shell',
      client: fakeClient({ 'session.shell': () => new Promise((_, reject) => (fail = reject)) }),
    })
    const sent = run(() => t.sender.send())
    await vi.waitFor(() => expect(fail).toBeDefined())
    t.type('next prompt')
    fail({})
    await sent
    expect(t.log).toEqual(['history shell', 'clear', 'toast Failed to send shell command: Request failed'])
    expect(t.draft()).toEqual(textPrompt('next prompt'))
  })
})

describe('helpers', () => {
  it('parses a slash command at single spaces', () => {
    expect(parseSlashCommand('/review word  word')).toEqual({ name: 'review', arguments: 'word  word' })
    expect(parseSlashCommand('/new')).toEqual({ name: 'new', arguments: '' })
  })
})
