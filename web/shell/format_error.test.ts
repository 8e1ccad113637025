import { describe, expect, it } from 'vitest'
import { failureMessage, formatError, jsonForm } from './format_error'

const SEP = `\n${'─'.repeat(40)}\nCaused by:\n`

function err(message: string, stack: string | undefined, cause?: unknown) {
  const e = new Error(message, cause === undefined ? undefined : { cause })
  e.stack = stack
  return e
}

const named = (name: string, data: Record<string, unknown>) => ({ name, data })

describe('formatError', () => {
  it.each([
    ['undefined', undefined, 'Unknown error'],
    ['null', null, 'Unknown error'],
    ['empty text', '', 'Unknown error'],
    ['zero', 0, 'Unknown error'],
    ['a text', 'boom', 'boom'],
    ['stack starting with header', err('bad', 'Error: bad\n  at f (a.js:1)'), 'Error: bad\n  at f (a.js:1)'],
    ['stack without header', err('bad', '  at f (a.js:1)  '), 'Error: bad\nat f (a.js:1)'],
    ['no stack', err('bad', undefined), 'Error: bad'],
    ['empty message', err('', undefined), 'Error'],
    [
      'cause equal to message (failed host command)',
      err('spawn failed', 'Error: spawn failed\n  at x', 'spawn failed'),
      'Error: spawn failed\n  at x',
    ],
    [
      'three-error chain',
      err('a', 'Error: a\n  at 1', err('b', 'Error: b\n  at 2', err('c', undefined))),
      `Error: a\n  at 1\n\n${SEP}Error: b\n  at 2\n\n${SEP}Error: c`,
    ],
    ['duplicate cause drops its header line', err('x', undefined, err('x', 'Error: x\n  at inner')), `Error: x\n\n${SEP}at inner`],
    ['object', { a: 1n, b: [true] }, '{\n  "a": "1",\n  "b": [\n    true\n  ]\n}'],
    ['named error as a cause', err('top', undefined, named('UnknownError', { message: 'deep' })), `Error: top\n\n${SEP}UnknownError\ndeep`],
    ['named error equal to parent message', err('deep', undefined, named('UnknownError', { message: 'deep' })), 'Error: deep'],
  ])('%s', (_name, input, expected) => {
    expect(formatError(input)).toBe(expected)
  })

  it.each([
    ['MCPFailed', { name: 'github' }, 'MCP server "github" failed. Note, quenra does not support MCP authentication yet.'],
    ['ProviderAuthError', { providerID: 'openai', message: 'expired' }, 'Provider authentication failed (openai): expired'],
    ['ProviderAuthError', { message: { code: 1 } }, 'Provider authentication failed (unknown): {\n  "code": 1\n}'],
    ['APIError', { message: 'Bad', statusCode: 500, isRetryable: false }, 'Bad\nStatus: 500\nRetryable: false'],
    ['APIError', { responseBody: 'oops' }, 'API error\nResponse body:\noops'],
    [
      'ProviderModelNotFoundError',
      { providerID: 'p', modelID: 'm', suggestions: ['m1', 'm2'] },
      'Model not found: p/m\nDid you mean: m1, m2\nCheck your config (quenra.json) provider/model names',
    ],
    [
      'ProviderModelNotFoundError',
      { providerID: 'p', modelID: 'm', suggestions: [] },
      'Model not found: p/m\nCheck your config (quenra.json) provider/model names',
    ],
    ['ProviderInitError', {}, 'Failed to initialize provider "unknown". Check credentials and configuration.'],
    ['ConfigJsonError', { path: '/c.json', message: 'line 3' }, 'Config file at /c.json is not valid JSON(C): line 3'],
    ['ConfigJsonError', { path: '/c.json', message: '' }, 'Config file at /c.json is not valid JSON(C)'],
    [
      'ConfigDirectoryTypoError',
      { dir: 'agents', path: '/p', suggestion: 'agent' },
      'Directory "agents" in /p is not valid. Rename the directory to "agent" or remove it. This is a common typo.',
    ],
    ['ConfigFrontmatterError', { path: '/a.md', message: 'bad yaml' }, 'Failed to parse frontmatter in /a.md:\nbad yaml'],
    [
      'ConfigInvalidError',
      { path: '/c.json', issues: [{ message: 'Required', path: ['provider', 'x'] }] },
      'Config file at /c.json is invalid\n↳ Required provider.x',
    ],
    ['UnknownError', { message: 'plain' }, 'plain'],
    ['SomethingElse', { code: 7 }, '{\n  "code": 7\n}'],
  ])('named %s', (name, data, detail) => {
    expect(formatError(named(name, data))).toBe(`${name}\n${detail}`)
  })

  it('writes "[Circular]" where a cycle closes', () => {
    const a: Record<string, unknown> = { id: 1 }
    a.self = a
    expect(formatError(a)).toBe('{\n  "id": 1,\n  "self": "[Circular]"\n}')
  })

  it('falls back to plain text when JSON has no form', () => {
    expect(jsonForm(Symbol('s'))).toBe('Symbol(s)')
  })
})

describe('failureMessage', () => {
  const withData = Object.assign(new Error('fetch said'), { data: { message: 'server said' } })
  const silentError = new Error('')
  silentError.stack = undefined
  // What the page's callers meet: a throwing client's decoded error body, a plain-text body, an empty
  // body (an empty object), a failed fetch, a host command's rejection text, and nothing at all.
  it.each<[string, unknown, string, string]>([
    ['server error', named('ConfigInvalidError', { message: 'bad config' }), 'bad config', 'bad config'],
    ["server's message before the error's", withData, 'server said', 'server said'],
    ['failed fetch', new TypeError('Failed to fetch'), 'Failed to fetch', 'Failed to fetch'],
    ['plain-text body', 'Bad Gateway', 'Bad Gateway', 'Bad Gateway'],
    ['server error with an empty message', named('NotFoundError', { message: '' }), 'Request failed', 'NotFoundError\n'],
    ['server error without a message', named('NotFoundError', { id: 'x' }), 'Request failed', 'NotFoundError\n{\n  "id": "x"\n}'],
    ['empty body', {}, 'Request failed', '{}'],
    ['error without a message', silentError, 'Request failed', 'Error'],
    ['empty text', '', 'Request failed', 'Unknown error'],
    ['nothing', undefined, 'Request failed', 'Unknown error'],
  ])('%s', (_case, failure, withFallback, withoutFallback) => {
    expect(failureMessage(failure, 'Request failed')).toBe(withFallback)
    expect(failureMessage(failure)).toBe(withoutFallback)
  })
})
