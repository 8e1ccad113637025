import { expect, it, vi } from 'vitest'
import { guardedOpenLink } from './open_link'

it.each([
  ['https://kor.example/a?b=1', true],
  ['http://127.0.0.1:47301/authorize?x=1', true],
  ['mailto:help@kor.example', true],
  ['HTTPS://KOR.EXAMPLE/', true],
  ['file:///etc/passwd', false],
  ['javascript:alert(1)', false],
  ['zelvo://auth/callback?code=x', false],
  ['/relative/path', false],
  ['', false],
])('opens %j: %s', async (url, opened) => {
  vi.spyOn(console, 'error').mockImplementation(() => {})
  const open = vi.fn(async () => {})
  const outcome = guardedOpenLink(open)(url)
  expect(open).toHaveBeenCalledTimes(opened ? 1 : 0)
  if (opened) await expect(outcome).resolves.toBeUndefined()
  else await expect(outcome).rejects.toThrow(`Not opening ${url}`)
})

it("logs the host's refusal and hands it to a caller that waits", async () => {
  const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
  const open = vi.fn(() => Promise.reject('no browser'))
  await expect(guardedOpenLink(open)('https://kor.example/')).rejects.toThrow('no browser')
  expect(logged).toHaveBeenCalledWith('[Platform] Could not open https://kor.example/:', expect.any(Error))
})
