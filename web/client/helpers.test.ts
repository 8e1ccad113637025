import { describe, expect, it, vi } from 'vitest'
import { SortedArray } from './sorted_array'
import { isNetworkError, withRetry } from './with_retry'
import { decodeBase64Url, encodeBase64Url, fnv1aHash } from './text_codecs'

const id = (x: { id: string }) => x.id

describe('SortedArray', () => {
  it.each([
    [[], 'a', { found: false, index: 0 }],
    [['a', 'b'], 'c', { found: false, index: 2 }],
    [['a', 'c', 'e'], 'c', { found: true, index: 1 }],
    [['B', 'a'], 'a', { found: true, index: 1 }],
    [['B', 'a'], 'C', { found: false, index: 1 }],
  ])('search %j for %s', (keys, key, expected) => {
    expect(
      SortedArray.search(
        keys.map((k) => ({ id: k })),
        key,
        id,
      ),
    ).toEqual(expected)
  })
  it('inserts in code-unit order, before an equal key', () => {
    const list = [
      { id: 'B', n: 1 },
      { id: 'a', n: 1 },
    ]
    SortedArray.insert(list, { id: 'a', n: 2 }, id)
    SortedArray.insert(list, { id: 'Z', n: 1 }, id)
    expect(list).toEqual([
      { id: 'B', n: 1 },
      { id: 'Z', n: 1 },
      { id: 'a', n: 2 },
      { id: 'a', n: 1 },
    ])
  })
})

describe('withRetry', () => {
  it.each([
    ['Failed to fetch error', new TypeError('Failed to fetch'), 3],
    ['WebKitGTK refused connection', new TypeError('Could not connect: Connection refused'), 3],
    ['plain text with a network word', 'socket hang up', 3],
    ['server error object', { name: 'UnknownError', data: { message: 'failed to fetch' } }, 1],
    ['other error', new Error('boom'), 1],
  ])('%s runs the action the right number of times', async (_name, failure, runs) => {
    vi.useFakeTimers()
    try {
      const action = vi.fn(async () => {
        throw failure
      })
      const result = withRetry(action).catch((e) => e)
      await vi.runAllTimersAsync()
      expect(await result).toBe(failure)
      expect(action).toHaveBeenCalledTimes(runs)
    } finally {
      vi.useRealTimers()
    }
  })
  it('waits 500 then 1000 ms and resolves with the value', async () => {
    vi.useFakeTimers()
    try {
      let calls = 0
      const times: number[] = []
      const start = Date.now()
      const result = withRetry(async () => {
        times.push(Date.now() - start)
        if (++calls < 3) throw new Error('ECONNRESET')
        return 'ok'
      })
      await vi.runAllTimersAsync()
      expect(await result).toBe('ok')
      expect(times).toEqual([0, 500, 1500])
    } finally {
      vi.useRealTimers()
    }
  })
  it('with no attempts never runs and rejects with nothing', async () => {
    const action = vi.fn(async () => 1)
    await expect(withRetry(action, { attempts: 0 })).rejects.toBeUndefined()
    expect(action).not.toHaveBeenCalled()
  })
  it('an empty failure is no network error', () => {
    expect(isNetworkError(undefined)).toBe(false)
    expect(isNetworkError('')).toBe(false)
  })
})

describe('text codecs', () => {
  it.each([
    ['', ''],
    ['abc', 'YWJj'],
    ['/home/ana/café', 'L2hvbWUvYW5hL2NhZsOp'],
    ['??>', 'Pz8-'],
    ['???', 'Pz8_'],
  ])('base64url %j -> %j and back', (text, encoded) => {
    expect(encodeBase64Url(text)).toBe(encoded)
    expect(decodeBase64Url(encoded)).toBe(text)
  })
  it('decoding rejects a length with remainder 1', () => {
    expect(() => decodeBase64Url('abcde')).toThrow()
  })
  it.each([
    ['abc', '7aigaz'],
    ['', undefined],
    [undefined, undefined],
  ])('fnv1aHash(%j) = %j', (text, hash) => {
    expect(fnv1aHash(text)).toBe(hash)
  })
  it('hashes UTF-16 units, not UTF-8 bytes', () => {
    // FNV-1a over the UTF-8 bytes of "é" (0xc3 0xa9) would give another value
    let bytesHash = 2166136261
    for (const b of [0xc3, 0xa9]) bytesHash = Math.imul(bytesHash ^ b, 16777619) >>> 0
    expect(fnv1aHash('é')).not.toBe(bytesHash.toString(36))
    expect(fnv1aHash('é')).toBe((Math.imul(2166136261 ^ 0xe9, 16777619) >>> 0).toString(36))
  })
})
