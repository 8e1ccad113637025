// @vitest-environment node
import { describe, expect, expectTypeOf, it, vi } from 'vitest'
import { makeServerClient, directoryHeader } from './make_server_client'
import { QuenraClient } from './quenra_client'
import type { Health, PathInfo, Session } from './types'
import type { ListingPage } from './zelvo_records'

function recorder(answer: () => Response = () => new Response('{}', { headers: { 'Content-Type': 'application/json' } })) {
  const sent: Request[] = []
  const fetch = vi.fn(async (request: Request) => {
    sent.push(request)
    return answer()
  })
  return { sent, fetch }
}

async function send(call: (c: QuenraClient) => Promise<unknown>, directory?: string) {
  const { sent, fetch } = recorder()
  const client = makeServerClient({ baseUrl: 'http://127.0.0.1:4096/', fetch, directory })
  await call(client)
  const request = sent[0]
  const body = await request.text()
  return { request, url: request.url.replace('http://127.0.0.1:4096', ''), body, headers: request.headers }
}

describe('request building', () => {
  it.each([
    ['path substitution', (c: QuenraClient) => c.session.get({ sessionID: 'ses 1/é' }), 'GET', '/session/ses%201%2F%C3%A9', ''],
    [
      'missing path key stays in the path (the URL parser escapes the braces)',
      (c: QuenraClient) => c.session.get({}),
      'GET',
      '/session/%7BsessionID%7D',
      '',
    ],
    [
      'query with directory',
      (c: QuenraClient) => c.session.list({ directory: '/home/u', limit: 5 }),
      'GET',
      '/session?directory=%2Fhome%2Fu&limit=5',
      '',
    ],
    ['undeclared key dropped', (c: QuenraClient) => c.session.abort({ sessionID: 's', bogus: 1 }), 'POST', '/session/s/abort', ''],
    ['null query skipped', (c: QuenraClient) => c.tool.list({ provider: 'p', model: null }), 'GET', '/experimental/tool?provider=p', ''],
    [
      'query arrays and objects',
      (c: QuenraClient) => c.find.files({ $query_tag: ['a', 'b'], $query_f: { x: 1 }, dirs: 'true' }),
      'GET',
      '/find/file?tag=a&tag=b&f[x]=1&dirs=true',
      '',
    ],
    [
      'body keys',
      (c: QuenraClient) => c.session.update({ sessionID: 's', title: 'T', time: { archived: 5 } }),
      'PATCH',
      '/session/s',
      '{"title":"T","time":{"archived":5}}',
    ],
    [
      'whole body',
      (c: QuenraClient) => c.auth.set({ providerID: 'openai', auth: { type: 'api', key: 'k' } }),
      'PUT',
      '/auth/openai',
      '{"type":"api","key":"k"}',
    ],
    [
      'same request through mcp.auth',
      (c: QuenraClient) => c.mcp.auth.set({ providerID: 'openai', auth: { type: 'api', key: 'k' } }),
      'PUT',
      '/auth/openai',
      '{"type":"api","key":"k"}',
    ],
    ['$body_ on an unnamed body', (c: QuenraClient) => c.tui.publish({ $body_type: 'x' }), 'POST', '/tui/publish', '{"type":"x"}'],
    [
      'big integers as decimal text',
      (c: QuenraClient) => c.session.prompt({ sessionID: 's', parts: [{ n: 2n ** 64n }] }),
      'POST',
      '/session/s/message',
      '{"parts":[{"n":"18446744073709551616"}]}',
    ],
    ['global op takes options only', (c: QuenraClient) => c.global.health(), 'GET', '/global/health', ''],
  ])('%s', async (_name, call, method, url, body) => {
    const sent = await send(call)
    expect(sent.request.method).toBe(method)
    expect(sent.url).toBe(url)
    expect(sent.body).toBe(body)
    expect(sent.headers.get('content-type')).toBe(body ? 'application/json' : null)
  })

  it('puts $headers_ keys and call headers on the request, replacing the content type', async () => {
    const sent = await send((c) =>
      c.session.prompt({ sessionID: 's', parts: [], $headers_x: '1' }, { headers: { 'Content-Type': 'text/plain' } }),
    )
    expect(sent.headers.get('x')).toBe('1')
    expect(sent.headers.get('content-type')).toBe('text/plain')
  })

  it.each([
    ['C:\\Users\\ana\\proj', 'C:\\Users\\ana\\proj'],
    ['/home/ana/café', '%2Fhome%2Fana%2Fcaf%C3%A9'],
  ])('sends directory %s in the header as %s, never in the query', async (directory, header) => {
    expect(directoryHeader(directory)).toBe(header)
    const sent = await send((c) => c.session.list(), directory)
    expect(sent.headers.get('x-quenra-directory')).toBe(header)
    expect(sent.url).toBe('/session')
  })
})

describe('event streams', () => {
  it.each([
    ['the global stream', (c: QuenraClient) => c.global.event(), '/global/event'],
    ['a directory stream', (c: QuenraClient) => c.event.subscribe(), '/event'],
  ])('%s asks the engine to keep nothing of what it carries', async (_, open, path) => {
    const { sent, fetch } = recorder(() => new Response('data: {}\n\n', { headers: { 'Content-Type': 'text/event-stream' } }))
    const client = makeServerClient({ baseUrl: 'http://127.0.0.1:4096/', fetch, directory: '/p' })
    const { stream } = await open(client)
    await stream.next()
    await stream.return(undefined)
    expect(new URL(sent[0].url).pathname).toBe(path)
    expect(sent[0].cache).toBe('no-store')
  })
})

describe('answers and failures', () => {
  const answer = (body: BodyInit | null, init: ResponseInit) => () => new Response(body, init)
  it.each([
    ['204 gives an empty object', answer(null, { status: 204 }), {}],
    ['JSON', answer('{"a":1}', { headers: { 'Content-Type': 'application/problem+json; charset=utf-8' } }), { a: 1 }],
    ['text', answer('hello', { headers: { 'Content-Type': 'text/plain' } }), 'hello'],
    ['empty length', answer('', { headers: { 'Content-Length': '0', 'Content-Type': 'application/json' } }), {}],
  ])('decodes %s', async (_name, respond, data) => {
    const { fetch } = recorder(respond)
    const result = await makeServerClient({ baseUrl: 'http://x', fetch }).path.get()
    expect(result.data).toEqual(data)
    expect(result.error).toBeUndefined()
    expect(result.response).toBeDefined()
  })

  it.each([
    ['JSON error', '{"name":"NotFoundError","data":{"message":"gone"}}', { name: 'NotFoundError', data: { message: 'gone' } }],
    ['text error', 'bad gateway', 'bad gateway'],
    ['empty error', '', {}],
  ])('non-2xx %s: resolves with error, or rejects with it when throwing', async (_name, body, error) => {
    const { fetch } = recorder(() => new Response(body, { status: 500 }))
    const soft = await makeServerClient({ baseUrl: 'http://x', fetch }).path.get()
    expect(soft.error).toEqual(error)
    expect(soft.data).toBeUndefined()
    await expect(makeServerClient({ baseUrl: 'http://x', fetch, throwOnError: true }).path.get()).rejects.toEqual(error)
  })

  it('a failed fetch resolves with its error and no response, or rejects with it', async () => {
    const failure = new TypeError('Failed to fetch')
    const fetch = vi.fn(async () => {
      throw failure
    })
    const soft = await makeServerClient({ baseUrl: 'http://x', fetch }).path.get()
    expect(soft.error).toBe(failure)
    expect(soft.response).toBeUndefined()
    expect(soft.request).toBeInstanceOf(Request)
    await expect(makeServerClient({ baseUrl: 'http://x', fetch }).path.get({}, { throwOnError: true })).rejects.toBe(failure)
  })
})

// Checked by the type checker: an answer that fell back to `any` fails these.
describe('answer types', () => {
  type Answer<M extends (...args: never[]) => Promise<{ data?: unknown }>> = NonNullable<Awaited<ReturnType<M>>['data']>
  it('come from the operation table, in every kind of group', () => {
    expectTypeOf<Answer<QuenraClient['global']['health']>>().toEqualTypeOf<Health>()
    expectTypeOf<Answer<QuenraClient['path']['get']>>().toEqualTypeOf<PathInfo>()
    expectTypeOf<Answer<QuenraClient['session']['list']>>().toEqualTypeOf<Session[]>()
    expectTypeOf<Answer<QuenraClient['provider']['oauth']['authorize']>>().toHaveProperty('url')
    expectTypeOf<Answer<QuenraClient['zelvo']['listings']['list']>>().toEqualTypeOf<ListingPage>()
    expectTypeOf<Awaited<ReturnType<QuenraClient['find']['text']>>['data']>().toBeUnknown()
  })
})

describe('registry', () => {
  it('registers under the key and fails for an unknown key', () => {
    const client = new QuenraClient({ key: 'probe' })
    expect(QuenraClient.instance('probe')).toBe(client)
    expect(() => QuenraClient.instance('nothing')).toThrow('No SDK client found. Create one with "new QuenraClient()" to fix this error.')
  })
})
