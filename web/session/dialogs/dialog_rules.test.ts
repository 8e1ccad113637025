import { createRoot } from 'solid-js'
import { describe, expect, it } from 'vitest'
import type { ModelEntry } from '../../client/models'
import { filterItems } from '../../shell/filter_items'
import { createMcpToggle, mcpEntries, mcpStatusLabel } from './mcp_servers'
import { compareModelNames, isFreeModel, modelGroup, modelGroupOrder } from './model_list_rules'

describe('MCP servers', () => {
  it('are listed by name with their state, an error only where one is given', () => {
    const map = { notes: { status: 'disabled' }, browser: { status: 'failed', error: 'refused' }, Docs: { status: 'connected' }, odd: {} }
    expect(mcpEntries(map)).toEqual([
      { name: 'browser', status: 'failed', error: 'refused' },
      { name: 'Docs', status: 'connected' },
      { name: 'notes', status: 'disabled' },
      { name: 'odd', status: '' },
    ])
    expect(mcpEntries(undefined)).toEqual([])
  })

  it.each([
    ['connected', 'connected'],
    ['failed', 'failed'],
    ['needs_auth', 'needs auth'],
    ['disabled', 'disabled'],
    ['toString', undefined],
    ['', undefined],
  ])('status %j reads %j', (status, label) => {
    expect(mcpStatusLabel(status)).toBe(label)
  })

  function servers(states: Record<string, string>, failing?: string) {
    const calls: string[] = []
    let answered: () => void = () => {}
    const gate = new Promise<void>((resolve) => (answered = resolve))
    const client = {
      mcp: {
        connect: async ({ name }: { name: string }) => {
          calls.push(`connect ${name}`)
          await gate
          if (name === failing) throw new Error('MCPFailed')
          states[name] = name === 'github' ? 'needs_auth' : 'connected'
          return { data: true }
        },
        disconnect: async ({ name }: { name: string }) => {
          calls.push(`disconnect ${name}`)
          await gate
          states[name] = 'disabled'
          return { data: true }
        },
        status: async () => (
          calls.push('status'),
          { data: Object.fromEntries(Object.entries(states).map(([n, status]) => [n, { status }])) }
        ),
      },
    }
    const store: { map: Record<string, { status: string }> } = {
      map: Object.fromEntries(Object.entries(states).map(([n, status]) => [n, { status }])),
    }
    const toggle = createRoot(() =>
      createMcpToggle({ client: client as never, status: (name) => store.map[name]?.status, write: (map) => (store.map = map as never) }),
    )
    return { toggle, calls, store, answer: () => answered() }
  }

  it('connects what is not connected, disconnects what is, and writes the fresh states', async () => {
    const s = servers({ docs: 'connected', github: 'needs_auth', notes: 'disabled' })
    s.answer()
    await s.toggle.toggle('docs')
    await s.toggle.toggle('github')
    await s.toggle.toggle('notes')
    expect(s.calls).toEqual(['disconnect docs', 'status', 'connect github', 'status', 'connect notes', 'status'])
    expect(s.store.map).toEqual({ docs: { status: 'disabled' }, github: { status: 'needs_auth' }, notes: { status: 'connected' } })
  })

  it('ignores a second change while one is under way and marks the first as in flight', async () => {
    const s = servers({ docs: 'connected', notes: 'disabled' })
    const first = s.toggle.toggle('notes')
    await s.toggle.toggle('docs')
    expect(s.toggle.inFlight()).toBe('notes')
    s.answer()
    await first
    expect([s.calls, s.toggle.inFlight()]).toEqual([['connect notes', 'status'], undefined])
  })

  it('keeps the stored state when the connection fails, and lets the next change start', async () => {
    const s = servers({ browser: 'failed', notes: 'disabled' }, 'browser')
    s.answer()
    await s.toggle.toggle('browser')
    expect([s.calls, s.store.map.browser, s.toggle.inFlight()]).toEqual([['connect browser'], { status: 'failed' }, undefined])
    await s.toggle.toggle('notes')
    expect(s.store.map.notes).toEqual({ status: 'connected' })
  })
})

const model = (provider: string, id: string, name: string, cost?: unknown) =>
  ({
    id,
    name,
    provider: { id: provider, name: provider.toUpperCase() },
    latest: false,
    ...(cost === undefined ? {} : { cost }),
  }) as unknown as ModelEntry

describe('model lists', () => {
  it('put popular providers first in their fixed order, then others as they first appear, models by name', () => {
    const models = [
      model('zeta', 'z1', 'Zed'),
      model('openai', 'o2', 'GPT b'),
      model('acme', 'a1', 'Ace'),
      model('anthropic', 'c1', 'Claude'),
      model('openai', 'o1', 'GPT a'),
    ]
    const groups = filterItems(models, '', { groupBy: modelGroup, sortBy: compareModelNames, sortGroupsBy: modelGroupOrder(models) })
    expect(groups.map((g) => [g.category, g.items.map((m) => m.id)])).toEqual([
      ['ANTHROPIC', ['c1']],
      ['OPENAI', ['o1', 'o2']],
      ['ZETA', ['z1']],
      ['ACME', ['a1']],
    ])
  })

  it.each([
    ['the gateway without a cost', model('quenra', 'm', 'M'), true],
    ['the gateway with a free input', model('quenra', 'm', 'M', { input: 0, output: 2 }), true],
    ['the gateway with a paid input', model('quenra', 'm', 'M', { input: 1 }), false],
    ['another provider with a free input', model('openai', 'm', 'M', { input: 0 }), false],
  ])('"Free" for %s: %s', (_name, entry, free) => {
    expect(isFreeModel(entry)).toBe(free)
  })
})
