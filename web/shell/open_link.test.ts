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
  guardedOpenLink(open)(url)
  expect(open).toHaveBeenCalledTimes(opened ? 1 : 0)
})
