import { createRoot, createSignal } from 'solid-js'
import { describe, expect, it } from 'vitest'
import { createModels, defaultVisibleModels, modelEntries, modelVisible, providerCatalog, pushRecent, type ProviderCatalog } from './models'
import { memoryPlatform } from './test_platform'
import type { Model, ModelKey, Provider, ProviderList } from './types'

const NOW = Date.parse('2026-07-01T00:00:00Z')
const daysAgo = (days: number) => new Date(NOW - days * 86_400_000).toISOString().slice(0, 10)

const model = (id: string, fields: Partial<Model> = {}): Model => ({ id, name: id, ...fields })
const provider = (id: string, models: Model[], fields: Partial<Provider> = {}): Provider => ({
  id,
  name: id[0].toUpperCase() + id.slice(1),
  models: Object.fromEntries(models.map((m) => [m.id, m])),
  ...fields,
})

const acme = provider('acme', [
  model('two-months', { family: 'fam', release_date: daysAgo(60) }),
  model('four-months', { family: 'fam', release_date: daysAgo(120) }),
  model('seven-months', { family: 'old', release_date: daysAgo(210) }),
  model('no-date', { family: 'nodate' }),
  model('bad-date', { family: 'bad', release_date: 'soon' }),
  model('no-family', { release_date: daysAgo(10) }),
  model('future', { family: 'next', release_date: daysAgo(-30) }),
  model('tie-first', { family: 'tie', release_date: daysAgo(5) }),
  model('tie-second', { family: 'tie', release_date: daysAgo(5) }),
])
const other = provider('other', [model('two-months', { family: 'fam', release_date: daysAgo(200) })])

describe('default-visible models', () => {
  it('holds the newest model of each family within 180 days, per provider', () => {
    expect([...defaultVisibleModels([acme, other], NOW)].sort()).toEqual(['acme:future', 'acme:tie-first', 'acme:two-months'])
  })

  it.each([
    ['newer of a family', 'two-months', [], true],
    ['older of a family', 'four-months', [], false],
    ['older of a family shown by the user', 'four-months', ['show'], true],
    ['newer of a family hidden by the user', 'two-months', ['hide'], false],
    ['released seven months ago', 'seven-months', [], false],
    ['without a release date', 'no-date', [], true],
    ['with a date that is not one', 'bad-date', [], true],
    ['recent but without a family', 'no-family', [], false],
    ['unknown to every provider', 'missing', [], true],
  ] as const)('%s', (_name, modelID, choice, visible) => {
    const key = { providerID: 'acme', modelID }
    const user = choice.map((visibility) => ({ ...key, visibility }))
    const find = (k: ModelKey) => acme.models[k.modelID]
    expect(modelVisible(key, user, defaultVisibleModels([acme], NOW), find)).toBe(visible)
  })
})

describe('provider catalogue', () => {
  const list = (quenraCost: number | undefined): ProviderList => ({
    all: [
      provider('vercel', []),
      provider('zeta', []),
      provider('quenra', [
        model('free', { cost: { input: 0 } }),
        model('paid', quenraCost === undefined ? {} : { cost: { input: quenraCost } }),
      ]),
      provider('anthropic', []),
    ],
    connected: ['anthropic', 'quenra', 'zeta'],
    default: { quenra: 'free' },
  })

  it.each([
    ['free models only', undefined, ['zeta', 'anthropic']],
    ['a zero input cost', 0, ['zeta', 'anthropic']],
    ['a positive input cost', 2.5, ['zeta', 'quenra', 'anthropic']],
  ])('the gateway with %s', (_name, cost, paid) => {
    const catalog = providerCatalog(list(cost))
    expect(catalog.connected.map((p) => p.id)).toEqual(['zeta', 'quenra', 'anthropic'])
    expect(catalog.paid.map((p) => p.id)).toEqual(paid)
  })

  it('lists the popular providers in the server order', () => {
    expect(providerCatalog(list(undefined)).popular.map((p) => p.id)).toEqual(['vercel', 'quenra', 'anthropic'])
  })
})

describe('model entries', () => {
  it('drops "(latest)" from the name and marks the model', () => {
    const entries = modelEntries([provider('p', [model('a', { name: ' Sonnet (latest) ' }), model('b', { name: 'Haiku' })])])
    expect(entries.map((e) => [e.name, e.latest, e.provider.id])).toEqual([
      ['Sonnet', true, 'p'],
      ['Haiku', false, 'p'],
    ])
  })
})

describe('recent models', () => {
  const key = (n: number): ModelKey => ({ providerID: 'p', modelID: `m${n}` })
  it('keeps the last five pushed, newest first; pushing one again moves it to the front', () => {
    let list: ModelKey[] = []
    for (let n = 1; n <= 6; n++) list = pushRecent(list, key(n))
    expect(list.map((k) => k.modelID)).toEqual(['m6', 'm5', 'm4', 'm3', 'm2'])
    expect(pushRecent(list, key(3)).map((k) => k.modelID)).toEqual(['m3', 'm6', 'm5', 'm4', 'm2'])
  })
})

describe('Models', () => {
  async function models(stored?: object) {
    const platform = memoryPlatform(stored ? { 'quenra.global.dat': { model: JSON.stringify(stored) } } : {})
    const [catalog] = createSignal<ProviderCatalog>(providerCatalog({ all: [acme, other], connected: ['acme'], default: {} }))
    const value = createRoot(() => createModels(catalog, platform, () => NOW))
    await new Promise<void>((resolve) => {
      const wait = () => (value.ready() ? resolve() : setTimeout(wait, 1))
      wait()
    })
    return { value, stored: () => JSON.parse(platform.files['quenra.global.dat'].model) }
  }

  it('lists only connected providers and finds by provider and model', async () => {
    const { value } = await models()
    expect(value.list().every((m) => m.provider.id === 'acme')).toBe(true)
    expect(value.find({ providerID: 'other', modelID: 'two-months' })).toBeUndefined()
    expect(value.find({ providerID: 'acme', modelID: 'two-months' })?.name).toBe('two-months')
  })

  it('stores visibility once per model', async () => {
    const { value, stored } = await models()
    const older = { providerID: 'acme', modelID: 'four-months' }
    value.setVisibility(older, true)
    value.setVisibility(older, false)
    expect(value.visible(older)).toBe(false)
    expect(stored().user).toEqual([{ ...older, visibility: 'hide' }])
  })

  it('stores a variant, creating the map when a stored value lacks it, and removes it when none is given', async () => {
    const { value, stored } = await models({ user: [], recent: [], variant: null })
    const key = { providerID: 'acme', modelID: 'two-months' }
    value.variant.set(key, 'high')
    expect(value.variant.get(key)).toBe('high')
    expect(stored().variant).toEqual({ 'acme/two-months': 'high' })
    value.variant.set(key)
    expect(value.variant.get(key)).toBeUndefined()
    expect(stored().variant).toEqual({})
  })
})
