import { describe, expect, it } from 'vitest'
import type { Message } from '../../client/types'
import { agentAndModelOf } from './restore_agent_model'

const user = (fields: Record<string, unknown>): Message => ({
  id: 'msg_1',
  sessionID: 'ses_1',
  role: 'user',
  time: { created: 1 },
  ...fields,
})

describe('agentAndModelOf', () => {
  it.each<[string, Record<string, unknown>, ReturnType<typeof agentAndModelOf>]>([
    [
      'both',
      { agent: 'plan', model: { providerID: 'zelvo', modelID: 'scripted-mini' } },
      { agent: 'plan', model: { providerID: 'zelvo', modelID: 'scripted-mini' } },
    ],
    ['an agent only', { agent: 'plan' }, { agent: 'plan' }],
    ['a model only', { model: { providerID: 'a', modelID: 'b', extra: 1 } }, { model: { providerID: 'a', modelID: 'b' } }],
    ['neither', {}, {}],
    ['an empty agent and model ids', { agent: '', model: { providerID: '', modelID: 'b' } }, {}],
    ['fields of other shapes', { agent: { name: 'plan' }, model: 'zelvo/scripted' }, {}],
    ['a model of numbers or null', { agent: 7, model: { providerID: 1, modelID: null } }, {}],
    ['a null model', { model: null }, {}],
  ])('%s', (_name, fields, expected) => {
    expect(agentAndModelOf(user(fields))).toEqual(expected)
  })
})
