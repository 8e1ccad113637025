// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { createRoot } from 'solid-js'
import { createServer, normalizeServerUrl, probeHealth, serverDisplayName, serverKey } from './server'
import { memoryPlatform } from './test_platform'

afterEach(() => vi.useRealTimers())

describe('server URLs', () => {
  it.each([
    [' 127.0.0.1:4096/ ', 'http://127.0.0.1:4096'],
    ['https://10.0.0.5:4096///', 'https://10.0.0.5:4096'],
    ['   ', undefined],
  ])('normalizes %j', (text, url) => expect(normalizeServerUrl(text)).toBe(url))

  it.each([
    ['http://localhost:4096', 'local'],
    ['http://127.0.0.1:5000', 'local'],
    ['http://10.0.0.5:4096', 'http://10.0.0.5:4096'],
    ['', ''],
  ])('key of %j', (url, key) => expect(serverKey(url)).toBe(key))

  it('display name is host and port', () => expect(serverDisplayName('https://a.b:1/x/')).toBe('a.b:1'))
})

describe('health probe', () => {
  const answering = (body: unknown, delay = 0) =>
    vi.fn(
      (request: Request) =>
        new Promise<Response>((resolve, reject) => {
          const timer = setTimeout(() => resolve(Response.json(body)), delay)
          request.signal.addEventListener('abort', () => {
            clearTimeout(timer)
            reject(new DOMException('aborted', 'AbortError'))
          })
        }),
    )
  it.each([
    ['healthy', { healthy: true }, 0, true],
    ['answer without healthy', { version: '1' }, 0, false],
    ['slower than 3 s', { healthy: true }, 3500, false],
  ])('%s', async (_name, body, delay, expected) => {
    vi.useFakeTimers()
    const result = probeHealth('http://s', { fetch: answering(body, delay) })
    await vi.advanceTimersByTimeAsync(4000)
    expect(await result).toBe(expected)
  })
})

describe('Server', () => {
  async function server(stored?: object) {
    const platform = memoryPlatform(stored ? { 'quenra.global.dat': { server: JSON.stringify(stored) } } : {})
    platform.fetch = async () => Response.json({ healthy: true })
    const { value, dispose } = createRoot((dispose) => ({ value: createServer('http://127.0.0.1:4096', platform), dispose }))
    await vi.waitFor(() => expect(value.ready()).toBe(true))
    return { value, dispose, platform }
  }

  it('starts on the default URL, probes it, and adds or removes servers', async () => {
    const { value, dispose } = await server({ list: ['http://10.0.0.5:4096'] })
    expect(value.url).toBe('http://127.0.0.1:4096')
    await vi.waitFor(() => expect(value.healthy()).toBe(true))
    value.add('127.0.0.1:4096/')
    expect(value.list).toEqual(['http://10.0.0.5:4096'])
    value.add('10.0.0.6:1')
    expect(value.url).toBe('http://10.0.0.6:1')
    expect(value.list).toEqual(['http://10.0.0.5:4096', 'http://10.0.0.6:1'])
    value.remove('http://10.0.0.6:1')
    expect(value.url).toBe('http://10.0.0.5:4096')
    value.remove('http://10.0.0.5:4096')
    expect(value.url).toBe('http://127.0.0.1:4096')
    dispose()
  })

  it('keeps open projects per server', async () => {
    const { value, dispose } = await server()
    value.projects.open('/a')
    value.projects.open('/b')
    value.projects.collapse('/a')
    value.projects.open('/a')
    expect(value.projects.list()).toEqual([
      { worktree: '/b', expanded: true },
      { worktree: '/a', expanded: false },
    ])
    value.projects.move('/a', 0)
    value.projects.move('/a', 0)
    expect(value.projects.list().map((p) => p.worktree)).toEqual(['/a', '/b'])
    value.projects.close('/b')
    expect(value.projects.list().map((p) => p.worktree)).toEqual(['/a'])
    dispose()
  })
})
