import { describe, expect, it, vi } from 'vitest'
import { createStore, unwrap } from 'solid-js/store'
import { applyDirectoryEvent, applyGlobalEvent } from './event_reducer'
import { initialDirectoryStore, type DirectoryStore, type GlobalStore } from './types'

const part = (id: string, text = '') => ({ id, messageID: 'm1', sessionID: 's1', type: 'text', text })
const session = (id: string, archived?: number) => ({ id, title: id, time: { created: 1, ...(archived ? { archived } : {}) } })

type Case = [string, Partial<DirectoryStore>, { type: string; properties: unknown }[], (s: DirectoryStore) => unknown, unknown]

const cases: Case[] = [
  [
    'part into a new list',
    {},
    [{ type: 'message.part.updated', properties: { part: part('p2', 'a') } }],
    (s) => s.part.m1,
    [part('p2', 'a')],
  ],
  [
    'same part replaced, new part sorted in',
    { part: { m1: [part('p2', 'a')] } },
    [
      { type: 'message.part.updated', properties: { part: part('p2', 'ab') } },
      { type: 'message.part.updated', properties: { part: part('p1', 'z') } },
    ],
    (s) => s.part.m1,
    [part('p1', 'z'), part('p2', 'ab')],
  ],
  [
    'part removed',
    { part: { m1: [part('p1'), part('p2')] } },
    [{ type: 'message.part.removed', properties: { messageID: 'm1', partID: 'p1' } }],
    (s) => s.part.m1,
    [part('p2')],
  ],
  [
    'message upserted under its session',
    { message: { s1: [{ id: 'm2', sessionID: 's1', role: 'user', time: { created: 1 } }] } },
    [{ type: 'message.updated', properties: { info: { id: 'm1', sessionID: 's1', role: 'assistant', time: { created: 2 } } } }],
    (s) => s.message.s1.map((m) => m.id),
    ['m1', 'm2'],
  ],
  [
    'message removed for an unlisted session changes nothing',
    {},
    [{ type: 'message.removed', properties: { sessionID: 's1', messageID: 'm1' } }],
    (s) => s.message,
    {},
  ],
  [
    'message removed keeps its parts',
    { message: { s1: [{ id: 'm1', sessionID: 's1', role: 'user', time: { created: 1 } }] }, part: { m1: [part('p1')] } },
    [{ type: 'message.removed', properties: { sessionID: 's1', messageID: 'm1' } }],
    (s) => [s.message.s1.length, s.part.m1.length],
    [0, 1],
  ],
  [
    'unknown session inserted in id order',
    { session: [session('a'), session('c')] },
    [{ type: 'session.updated', properties: { info: session('b') } }],
    (s) => s.session.map((x) => x.id),
    ['a', 'b', 'c'],
  ],
  [
    'archived session removed',
    { session: [session('a'), session('b')] },
    [{ type: 'session.updated', properties: { info: session('a', 5) } }],
    (s) => s.session.map((x) => x.id),
    ['b'],
  ],
  [
    'archived unknown session ignored',
    { session: [session('b')] },
    [{ type: 'session.updated', properties: { info: session('a', 5) } }],
    (s) => s.session.map((x) => x.id),
    ['b'],
  ],
  [
    'deleted session removed',
    { session: [session('a'), session('b')] },
    [{ type: 'session.deleted', properties: { info: session('a') } }],
    (s) => s.session.map((x) => x.id),
    ['b'],
  ],
  [
    'deleted unknown session changes nothing',
    { session: [session('b')] },
    [{ type: 'session.deleted', properties: { info: session('a') } }],
    (s) => s.session.map((x) => x.id),
    ['b'],
  ],
  [
    'a deleted session takes its own records along, and only its own',
    {
      session: [session('s1'), session('s2')],
      message: { s1: [{ id: 'm1', sessionID: 's1', role: 'user', time: { created: 1 } }], s2: [] },
      part: { m1: [part('p1')], m9: [part('p9')] },
      session_status: { s1: { type: 'busy' }, s2: { type: 'idle' } },
      session_diff: { s1: [] },
      todo: { s1: [] },
      permission: { s1: [{ id: 'r1', sessionID: 's1', permission: 'edit' }] },
      question: { s1: [{ id: 'q1', sessionID: 's1' }] },
    },
    [{ type: 'session.deleted', properties: { info: session('s1') } }],
    (s) => [s.message, Object.keys(s.part), s.session_status, s.session_diff, s.todo, s.permission, s.question],
    [{ s2: [] }, ['m9'], { s2: { type: 'idle' } }, {}, {}, {}, {}],
  ],
  [
    'diff replaced',
    { session_diff: { s1: [{ file: 'a', additions: 1 }] } },
    [{ type: 'session.diff', properties: { sessionID: 's1', diff: [{ file: 'b', additions: 2 }] } }],
    (s) => s.session_diff.s1,
    [{ file: 'b', additions: 2 }],
  ],
  [
    'todos replaced',
    {},
    [{ type: 'todo.updated', properties: { sessionID: 's1', todos: [{ id: 't', content: 'x', status: 'done' }] } }],
    (s) => s.todo.s1,
    [{ id: 't', content: 'x', status: 'done' }],
  ],
  [
    'status replaced, not merged',
    { session_status: { s1: { type: 'retry', attempt: 2 } } },
    [{ type: 'session.status', properties: { sessionID: 's1', status: { type: 'idle' } } }],
    (s) => s.session_status.s1,
    { type: 'idle' },
  ],
  ['branch before vcs answered', {}, [{ type: 'vcs.branch.updated', properties: { branch: 'dev' } }], (s) => s.vcs, { branch: 'dev' }],
  [
    'branch merged into vcs',
    { vcs: { branch: 'main', dirty: true } },
    [{ type: 'vcs.branch.updated', properties: { branch: 'dev' } }],
    (s) => s.vcs,
    { branch: 'dev', dirty: true },
  ],
  [
    'permission asked twice keeps the later one',
    {},
    [
      { type: 'permission.asked', properties: { id: 'r1', sessionID: 's1', permission: 'edit', n: 1 } },
      { type: 'permission.asked', properties: { id: 'r1', sessionID: 's1', permission: 'edit', n: 2 } },
    ],
    (s) => s.permission.s1,
    [{ id: 'r1', sessionID: 's1', permission: 'edit', n: 2 }],
  ],
  [
    'permission replied for unknown id',
    { permission: { s1: [{ id: 'r1', sessionID: 's1', permission: 'edit' }] } },
    [{ type: 'permission.replied', properties: { sessionID: 's1', requestID: 'x' } }],
    (s) => s.permission.s1.length,
    1,
  ],
  [
    'permission replied removes it',
    { permission: { s1: [{ id: 'r1', sessionID: 's1', permission: 'edit' }] } },
    [{ type: 'permission.replied', properties: { sessionID: 's1', requestID: 'r1' } }],
    (s) => s.permission.s1.length,
    0,
  ],
  [
    'question asked, replied and rejected',
    {},
    [
      { type: 'question.asked', properties: { id: 'q1', sessionID: 's1' } },
      { type: 'question.asked', properties: { id: 'q2', sessionID: 's1' } },
      { type: 'question.asked', properties: { id: 'q3', sessionID: 's1' } },
      { type: 'question.replied', properties: { sessionID: 's1', requestID: 'q1' } },
      { type: 'question.rejected', properties: { sessionID: 's1', requestID: 'q3' } },
    ],
    (s) => s.question.s1.map((q) => q.id),
    ['q2'],
  ],
]

describe('directory events', () => {
  it.each(cases)('%s', (_name, initial, events, pick, expected) => {
    const [store, set] = createStore<DirectoryStore>({ ...initialDirectoryStore(), ...structuredClone(initial) })
    for (const event of events) applyDirectoryEvent(store, set, event, { rebootstrap: () => {} })
    expect(unwrap(pick(store))).toEqual(expected)
  })

  it('a replaced part keeps the identity of unchanged nested values', () => {
    const [store, set] = createStore<DirectoryStore>({
      ...initialDirectoryStore(),
      part: { m1: [{ ...part('p1'), state: { input: { a: 1 } } }] },
    })
    const input = store.part.m1[0].state
    applyDirectoryEvent(
      store,
      set,
      { type: 'message.part.updated', properties: { part: { ...part('p1', 'x'), state: { input: { a: 1 } } } } },
      { rebootstrap: () => {} },
    )
    expect(store.part.m1[0].state).toBe(input)
    expect(store.part.m1[0].text).toBe('x')
  })

  it.each(['session.idle', 'file.watcher.updated', 'zelvo.listing.changed', 'zelvo.client.changed'])('%s changes nothing', (type) => {
    const [store, set] = createStore<DirectoryStore>(initialDirectoryStore())
    const before = JSON.stringify(store)
    applyDirectoryEvent(store, set, { type, properties: { sessionID: 's1' } }, { rebootstrap: () => {} })
    expect(JSON.stringify(store)).toBe(before)
  })

  it('server.instance.disposed bootstraps the directory again', () => {
    const [store, set] = createStore<DirectoryStore>(initialDirectoryStore())
    const rebootstrap = vi.fn()
    applyDirectoryEvent(store, set, { type: 'server.instance.disposed', properties: {} }, { rebootstrap })
    expect(rebootstrap).toHaveBeenCalledOnce()
  })
})

describe('global events', () => {
  it('upserts projects and re-bootstraps on dispose', () => {
    const [store, set] = createStore<GlobalStore>({
      ready: true,
      path: {} as never,
      project: [{ id: 'b', worktree: '/b' }],
      provider: {} as never,
      provider_auth: {},
    })
    const rebootstrapAll = vi.fn()
    applyGlobalEvent(store, set, { type: 'project.updated', properties: { id: 'a', worktree: '/a' } }, { rebootstrapAll })
    applyGlobalEvent(store, set, { type: 'global.disposed', properties: {} }, { rebootstrapAll })
    expect(store.project.map((p) => p.id)).toEqual(['a', 'b'])
    expect(rebootstrapAll).toHaveBeenCalledOnce()
  })
})
