import { createRoot, createSignal } from 'solid-js'
import { createStore } from 'solid-js/store'
import { describe, expect, it } from 'vitest'
import { createLocal, fallbackModel, nextVariant } from './local'
import { modelEntries, providerCatalog, pushRecent } from './models'
import type { Agent, ModelKey } from './types'
import type { Model, Provider } from './types'

const provider = (id: string, models: Model[]): Provider => ({ id, name: id, models: Object.fromEntries(models.map((m) => [m.id, m])) })
const providers = [
  provider('openrouter', [{ id: 'gpt', name: 'GPT' }]),
  provider('anthropic', [
    { id: 'claude', name: 'Claude' },
    { id: 'haiku', name: 'Haiku' },
  ]),
  provider('idle', [{ id: 'sleepy', name: 'Sleepy' }]),
  provider('effort', [{ id: 'thinker', name: 'Thinker', variants: { low: {}, medium: {}, high: {} } }]),
]
const catalog = providerCatalog({
  all: providers,
  connected: ['openrouter', 'anthropic', 'effort'],
  default: { idle: 'sleepy', anthropic: 'haiku' },
})
const key = (providerID: string, modelID: string): ModelKey => ({ providerID, modelID })

describe('fallback model', () => {
  it.each([
    ['the configured model when it is valid', 'anthropic/claude', [], key('anthropic', 'claude')],
    [
      'past a configured model of a provider that is not connected, the first valid recent one',
      'idle/sleepy',
      [key('idle', 'sleepy'), key('openrouter', 'gpt')],
      key('openrouter', 'gpt'),
    ],
    [
      '"openrouter/anthropic/claude-x" reads as provider openrouter and model anthropic, which is not valid',
      'openrouter/anthropic/claude-x',
      [key('anthropic', 'haiku')],
      key('anthropic', 'haiku'),
    ],
    ['the default model of the first connected provider that has one', undefined, [key('gone', 'x')], key('anthropic', 'haiku')],
  ])('%s', (_name, configured, recent, expected) => {
    expect(fallbackModel(catalog, configured, recent)).toEqual(expected)
  })

  it('is none without connected defaults', () => {
    expect(fallbackModel(providerCatalog({ all: providers, connected: ['openrouter'], default: {} }), undefined, [])).toBeUndefined()
  })
})

describe('variant cycle', () => {
  it('goes from none through each variant and back to none', () => {
    const seen: (string | undefined)[] = []
    let current: string | undefined
    for (let i = 0; i < 5; i++) seen.push((current = nextVariant(['low', 'medium', 'high'], current)))
    expect(seen).toEqual(['low', 'medium', 'high', undefined, 'low'])
    expect(nextVariant(['low', 'high'], 'gone')).toBeUndefined()
  })
})

function local(agentList: Agent[], config: { model?: string } = {}) {
  const [agents, setAgents] = createSignal(agentList)
  const [stored, setStored] = createStore({
    user: [] as { providerID: string; modelID: string; visibility: string }[],
    recent: [] as ModelKey[],
    variant: {} as Record<string, string | undefined>,
  })
  const entries = modelEntries(catalog.connected)
  const models = {
    list: () => entries,
    find: (k: ModelKey) => entries.find((m) => m.provider.id === k.providerID && m.id === k.modelID),
    visible: (k: ModelKey) => stored.user.find((u) => u.modelID === k.modelID)?.visibility !== 'hide',
    setVisibility: (k: ModelKey, shown: boolean) => setStored('user', (u) => [...u, { ...k, visibility: shown ? 'show' : 'hide' }]),
    recent: { list: () => stored.recent, push: (k: ModelKey) => setStored('recent', pushRecent(stored.recent, k)) },
    variant: {
      get: (k: ModelKey) => stored.variant[`${k.providerID}/${k.modelID}`],
      set: (k: ModelKey, name?: string) => setStored('variant', `${k.providerID}/${k.modelID}`, name),
    },
  }
  const value = createRoot(() => createLocal({ agents, config: () => config, catalog: () => catalog, models }))
  return { value, stored, setAgents }
}

const build: Agent = { name: 'build', mode: 'primary' }
const plan: Agent = { name: 'plan', mode: 'primary', model: key('openrouter', 'gpt') }
const hidden: Agent = { name: 'title', mode: 'primary', hidden: true }
const sub: Agent = { name: 'explore', mode: 'subagent' }

describe('agent and model choice', () => {
  it('lists neither hidden nor sub-agents and never chooses them', () => {
    const { value } = local([hidden, build, sub, plan])
    expect(value.agent.list().map((a) => a.name)).toEqual(['build', 'plan'])
    value.agent.set('explore')
    expect(value.agent.current()?.name).toBe('build')
    value.agent.set('plan')
    expect(value.agent.current()?.name).toBe('plan')
  })

  it('moves with wrap-around from an unknown choice', () => {
    for (const [step, expected] of [
      [1, 'build'],
      [-1, 'plan'],
    ] as const) {
      const { value, setAgents } = local([])
      setAgents([build, plan])
      value.agent.move(step)
      expect(value.agent.current()?.name).toBe(expected)
    }
  })

  it('moving onto an agent that names its own model uses that model and makes it visible, without a recent entry', () => {
    const { value, stored } = local([build, plan], { model: 'anthropic/claude' })
    expect(value.model.current()?.id).toBe('claude')
    value.agent.move(1)
    expect(value.model.current()?.id).toBe('gpt')
    expect(stored.user).toEqual([{ providerID: 'openrouter', modelID: 'gpt', visibility: 'show' }])
    expect(stored.recent).toEqual([])
  })

  it('stores the fallback without a key, and skips a stored key of a provider that is not connected', () => {
    const { value, stored } = local([build], { model: 'anthropic/claude' })
    value.model.set(key('idle', 'sleepy'), { recent: true })
    expect(stored.recent).toEqual([key('idle', 'sleepy')])
    expect(value.model.current()?.id).toBe('claude')
    value.model.set(key('anthropic', 'haiku'))
    expect(value.model.current()?.id).toBe('haiku')
    value.model.set()
    expect(value.model.current()?.id).toBe('claude')
  })

  it('without agents: no current agent or model, but a given key still becomes visible', () => {
    const { value, stored } = local([])
    expect(value.agent.current()).toBeUndefined()
    expect(value.model.current()).toBeUndefined()
    value.model.set(key('anthropic', 'haiku'))
    expect(stored.user).toEqual([{ providerID: 'anthropic', modelID: 'haiku', visibility: 'show' }])
    expect(value.model.current()).toBeUndefined()
  })

  it("cycles the current model's variants", () => {
    const { value } = local([build], { model: 'effort/thinker' })
    expect(value.model.variant.list()).toEqual(['low', 'medium', 'high'])
    const seen = []
    for (let i = 0; i < 5; i++) {
      value.model.variant.cycle()
      seen.push(value.model.variant.current())
    }
    expect(seen).toEqual(['low', 'medium', 'high', undefined, 'low'])
  })
})
