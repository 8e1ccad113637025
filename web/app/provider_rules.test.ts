import { describe, expect, it } from 'vitest'
import { modelEntries, providerCatalog } from '../client/models'
import type { Provider } from '../client/types'
import {
  compareListedProviders,
  confirmationCode,
  connectHeading,
  isWebAddress,
  modelGroups,
  offeredPopularProviders,
  providerIconId,
  providerListGroup,
  sourceLabelKey,
} from './provider_rules'

const provider = (id: string, name: string, models: Record<string, string> = {}, source?: string): Provider => ({
  id,
  name,
  source,
  models: Object.fromEntries(Object.entries(models).map(([mid, mname]) => [mid, { id: mid, name: mname }])),
})

const compare = (a: string, b: string) => a.localeCompare(b)

describe('provider list dialog order', () => {
  it('puts the popular group first: free ones, then by popularity; the others by name', () => {
    const all = ['vercel', 'zed', 'openai', 'google', 'anthropic', 'acme', 'github-copilot', 'quenra', 'openrouter'].map((id) =>
      provider(id, id === 'zed' ? 'Zed' : id === 'acme' ? 'Acme' : id),
    )
    const groups = new Map<string, string[]>()
    for (const p of [...all].sort(compareListedProviders(compare))) {
      const group = providerListGroup(p)
      groups.set(group, [...(groups.get(group) ?? []), p.id])
    }
    expect([...groups]).toEqual([
      ['Phổ biến', ['quenra', 'github-copilot', 'google', 'anthropic', 'openai', 'openrouter', 'vercel']],
      ['Khác', ['acme', 'zed']],
    ])
  })
})

describe('connect dialog texts', () => {
  it.each([
    ['Enter this code in your browser: ZELVO-5678', 'ZELVO-5678'],
    ['Code:  A-1 : then press enter', 'A-1'],
    ['No colon here', 'No colon here'],
    [undefined, ''],
  ])('confirmation code of %s', (instructions, code) => {
    expect(confirmationCode(instructions)).toBe(code)
  })

  it.each([
    ['anthropic', 'Claude Pro/Max', 'Đăng nhập với Claude Pro/Max'],
    ['anthropic', 'Manually enter API Key', 'Kết nối Anthropic'],
    ['openai', 'ChatGPT MAX', 'Kết nối OpenAI'],
  ])('heading of %s with %s', (id, label, heading) => {
    expect(connectHeading({ id, name: id === 'anthropic' ? 'Anthropic' : 'OpenAI' }, label)).toBe(heading)
  })

  it.each([
    ['https://example.com/oauth', true],
    ['http://127.0.0.1:8080/callback', true],
    ['file:///etc/passwd', false],
    ['javascript:alert(1)', false],
    ['zelvo://auth/callback', false],
    ['not a url', false],
    [undefined, false],
  ])('a sign-in address %s is opened: %s', (url, opened) => {
    expect(isWebAddress(url)).toBe(opened)
  })
})

describe('Providers page', () => {
  it.each([
    ['env', 'settings.providers.tag.environment'],
    ['api', 'provider.connect.method.apiKey'],
    ['config', 'settings.providers.tag.config'],
    ['custom', 'settings.providers.tag.custom'],
    ['oauth', 'settings.providers.tag.other'],
    [undefined, 'settings.providers.tag.other'],
  ])('source %s is labelled %s', (source, key) => {
    expect(sourceLabelKey(source)).toBe(key)
  })

  it('draws a provider the sprite lacks with the generic mark', () => {
    expect([providerIconId('anthropic'), providerIconId('zelvo')]).toEqual(['anthropic', 'synthetic'])
  })

  it('offers the popular providers not shown as connected, by popularity; a free-only gateway is offered again', () => {
    const all = [
      provider('openai', 'OpenAI'),
      provider('quenra', 'Quenra', { free: 'Free' }),
      provider('anthropic', 'Anthropic'),
      provider('google', 'Google'),
    ]
    const catalog = providerCatalog({ all, connected: ['quenra', 'anthropic'], default: {} })
    expect(catalog.paid.map((p) => p.id)).toEqual(['anthropic'])
    expect(offeredPopularProviders(catalog.popular, catalog.paid).map((p) => p.id)).toEqual(['quenra', 'openai', 'google'])
    expect(offeredPopularProviders([], [])).toEqual([])
  })
})

describe('Models page', () => {
  const entries = modelEntries([
    provider('zeta', 'Zeta AI', { z1: 'Beta model' }),
    provider('openai', 'OpenAI', { b: 'GPT-5 (latest)', a: 'GPT-4.1' }),
    provider('acme', 'Acme', { a1: 'Alpha' }),
    provider('anthropic', 'Anthropic', { s: 'Sonnet' }),
  ])
  const shape = (search: string) => modelGroups(entries, search, compare).map((g) => [g.provider.id, g.models.map((m) => m.name)])

  it('groups popular providers first in their order, then the others by name; models by name without "(latest)"', () => {
    expect(shape('')).toEqual([
      ['anthropic', ['Sonnet']],
      ['openai', ['GPT-4.1', 'GPT-5']],
      ['acme', ['Alpha']],
      ['zeta', ['Beta model']],
    ])
  })

  it.each([
    ['a provider name lists all its models', 'openai', [['openai', ['GPT-4.1', 'GPT-5']]]],
    ['a model id', 'z1', [['zeta', ['Beta model']]]],
    ['letter case is ignored', 'SONNET', [['anthropic', ['Sonnet']]]],
    ['a leading blank must itself match', ' model', [['zeta', ['Beta model']]]],
    ['nothing matches', 'nothing', []],
  ])('searching: %s', (_name, search, groups) => {
    expect(shape(search)).toEqual(groups)
  })
})
