import { createRoot } from 'solid-js'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { ProviderAuthMethod } from '../client/types'
import { createProviderConnection, disconnectProvider, INVALID_CODE, MIN_PENDING_MS, type ConnectionClient } from './provider_connection'

const serverError = (message: string) => ({ name: 'ProviderAuthError', data: { message } })
const later = <T>(ms: number, value: T, fail = false) =>
  new Promise<T>((resolve, reject) => setTimeout(() => (fail ? reject(value) : resolve(value)), ms))

function fakeClient(
  overrides: Partial<Record<'set' | 'authorize' | 'callback' | 'dispose', (p?: Record<string, unknown>) => Promise<unknown>>> = {},
) {
  const calls: [string, unknown][] = []
  const record = (name: keyof typeof overrides, answer: (p?: Record<string, unknown>) => Promise<unknown>) =>
    vi.fn(async (p?: Record<string, unknown>) => {
      calls.push([name, p])
      return (overrides[name] ?? answer)(p)
    })
  const client = {
    auth: { set: record('set', async () => ({ data: true })) },
    provider: {
      oauth: {
        authorize: record('authorize', async () => ({ data: { url: 'https://example.com/sign-in', method: 'code', instructions: 'x' } })),
        callback: record('callback', async () => ({ data: true })),
      },
    },
    global: { dispose: record('dispose', async () => ({ data: true })) },
  }
  return { client: client as unknown as ConnectionClient, calls }
}

function connect(methods: ProviderAuthMethod[] | undefined, client: ConnectionClient) {
  const onConnected = vi.fn()
  const connection = createRoot(() => createProviderConnection({ providerID: 'acme', methods: () => methods, client, onConnected }))
  return { connection, onConnected }
}

const twoMethods: ProviderAuthMethod[] = [
  { type: 'oauth', label: 'Claude Pro/Max' },
  { type: 'api', label: 'Manually enter API Key' },
]

describe('provider connection', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it.each([
    [200, MIN_PENDING_MS],
    [1500, 1500],
  ])('an authorization answered after %i ms shows the spinner for %i ms', async (answerMs, shownMs) => {
    const { client } = fakeClient({
      authorize: () => later(answerMs, { data: { url: 'https://x', method: 'auto', instructions: 'Code: A-1' } }),
    })
    const { connection } = connect(twoMethods, client)
    void connection.choose(0)
    expect(connection.state.state).toBe('pending')
    await vi.advanceTimersByTimeAsync(shownMs - 1)
    expect(connection.state.state).toBe('pending')
    await vi.advanceTimersByTimeAsync(1)
    expect(connection.state.state).toBe('complete')
    expect(connection.state.authorization?.method).toBe('auto')
  })

  it('a failed authorization shows its reason', async () => {
    const { client } = fakeClient({ authorize: () => Promise.reject(serverError('Sign-in is switched off')) })
    const { connection } = connect(twoMethods, client)
    await connection.choose(0)
    expect(connection.state).toMatchObject({ state: 'error', error: 'Sign-in is switched off' })
  })

  it('a provider the server lists no methods for goes straight to the API key, and back leads to the list', () => {
    const { client } = fakeClient()
    const { connection } = connect(undefined, client)
    connection.start()
    expect(connection.method()).toEqual({ type: 'api', label: 'API key' })
    expect(connection.back()).toBe('list')
  })

  it('sends the key as typed, then reloads the server, and only then reports the connection', async () => {
    const { client, calls } = fakeClient()
    const { connection, onConnected } = connect(undefined, client)
    connection.start()
    await connection.submitKey('  sk-123  ')
    expect(calls).toEqual([
      ['set', { providerID: 'acme', auth: { type: 'api', key: '  sk-123  ' } }],
      ['dispose', undefined],
    ])
    expect(onConnected).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['a refused key', { set: () => Promise.reject(serverError('The key was refused')) }, 'The key was refused', ['set']],
    ['a failed reload', { dispose: () => Promise.reject(new Error('connection refused')) }, 'connection refused', ['set', 'dispose']],
  ])('%s keeps the dialog open with the reason', async (_name, overrides, reason, called) => {
    const { client, calls } = fakeClient(overrides)
    const { connection, onConnected } = connect(undefined, client)
    connection.start()
    await expect(connection.submitKey('sk')).rejects.toThrow(reason)
    expect(calls.map(([name]) => name)).toEqual(called)
    expect(onConnected).not.toHaveBeenCalled()
  })

  it('a rejected code reads as an invalid code and can be typed again', async () => {
    let valid = false
    const { client } = fakeClient({ callback: () => (valid ? Promise.resolve({ data: true }) : Promise.reject(serverError('bad code'))) })
    const { connection, onConnected } = connect(twoMethods, client)
    void connection.choose(0)
    await vi.advanceTimersByTimeAsync(MIN_PENDING_MS)
    await expect(connection.submitCode('wrong')).rejects.toThrow(INVALID_CODE)
    valid = true
    await connection.submitCode('ZELVO-1234')
    expect(onConnected).toHaveBeenCalledTimes(1)
  })

  it('a failed automatic sign-in keeps the dialog open with the reason', async () => {
    const { client } = fakeClient({ callback: () => Promise.reject(serverError('The sign-in was not confirmed')) })
    const { connection, onConnected } = connect([{ type: 'oauth', label: 'GitHub' }], client)
    await connection.waitAuto()
    expect(onConnected).not.toHaveBeenCalled()
    expect(connection.state).toMatchObject({ state: 'error', error: 'The sign-in was not confirmed' })
  })

  it('an answer that arrives after going back or closing changes nothing', async () => {
    const { client } = fakeClient({ authorize: () => later(300, { data: { method: 'code' } }), callback: () => later(300, { data: true }) })
    const { connection, onConnected } = connect(twoMethods, client)
    void connection.choose(0)
    expect(connection.back()).toBe('methods')
    await vi.advanceTimersByTimeAsync(MIN_PENDING_MS)
    expect(connection.state.methodIndex).toBeUndefined()
    expect(connection.state.authorization).toBeUndefined()
    void connection.waitAuto()
    connection.close()
    await vi.advanceTimersByTimeAsync(300)
    expect(onConnected).not.toHaveBeenCalled()
  })
})

describe('disconnect', () => {
  it.each([
    ['success', {}, ['set', 'dispose'], 'disconnected'],
    ['a refused disconnect', { set: () => Promise.reject(serverError('built in')) }, ['set'], 'failed: built in'],
    ['a failed reload after the key is removed', { dispose: () => Promise.reject(new Error('gone')) }, ['set', 'dispose'], 'disconnected'],
  ])('%s', async (_name, overrides, called, outcome) => {
    const { client, calls } = fakeClient(overrides)
    const seen: string[] = []
    await disconnectProvider('acme', { client, failed: (m) => seen.push(`failed: ${m}`), disconnected: () => seen.push('disconnected') })
    expect(calls.map(([name]) => name)).toEqual(called)
    expect(calls[0][1]).toEqual({ providerID: 'acme', auth: { type: 'api', key: '' } })
    expect(seen).toEqual([outcome])
  })
})
