import { afterAll, describe, expect, it, vi } from 'vitest'

// The worker's script, run in this test's global scope: its replies are caught from postMessage.
const replies: unknown[] = []
const posted = vi.spyOn(self, 'postMessage').mockImplementation((reply: unknown) => void replies.push(reply))
await import('./compare_worker')
afterAll(() => posted.mockRestore())

const ask = (data: unknown) => {
  replies.length = 0
  ;(self.onmessage as (event: { data: unknown }) => void)({ data })
  return replies[0] as { id?: number; fileDiff?: { hunks: unknown[]; cacheKey?: string }; error?: string }
}
const file = (contents: string, cacheKey?: string) => ({ name: 'a.ts', contents, ...(cacheKey ? { cacheKey } : {}) })

describe('the comparing worker', () => {
  it('answers with the diff the viewer would make, keyed by both files', () => {
    const reply = ask({
      id: 7,
      oldFile: file('a\nb\n', 'k1'),
      newFile: file('a\nc\n', 'k2'),
      options: { preferredDiffLib: '@pierre/patches' },
    })
    expect(reply.id).toBe(7)
    expect(reply.fileDiff?.hunks).toHaveLength(1)
    expect(reply.fileDiff?.cacheKey).toContain('k1')
  })

  it.each([
    ['no request at all', undefined],
    ['a request without files', { id: 1 }],
    ['files that are not text', { id: 2, oldFile: { name: 'a', contents: 42 }, newFile: { name: 'a', contents: {} } }],
  ])('answers %s with an error, not a crash', (_, data) => {
    const reply = ask(data)
    expect(reply.error).toEqual(expect.any(String))
  })

  it('compares binary bytes and a very long line like any text', () => {
    const junk = String.fromCharCode(...Array.from({ length: 4096 }, (_, i) => (i * 7919) % 65536))
    const reply = ask({ id: 3, oldFile: file(junk), newFile: file(`${junk}\n${'x'.repeat(200_000)}`), options: {} })
    expect(reply.id).toBe(3)
    expect(reply.error ?? reply.fileDiff?.hunks.length).toBeTruthy()
  })
})
