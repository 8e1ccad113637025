import { expect, it } from 'vitest'
import { defaultServerUrl } from './server_url'

const at = (href: string) => {
  const u = new URL(href)
  return { search: u.search, hostname: u.hostname, origin: u.origin }
}

it.each([
  [
    'the url parameter, even with the host values',
    at('korth://localhost/?url=http://10.0.0.2:5000'),
    { port: 4100 },
    'kor.example',
    'http://10.0.0.2:5000',
  ],
  ['the host port when the parameter is empty', at('korth://localhost/session?url='), { port: 4100 }, '', 'http://127.0.0.1:4100'],
  ['port 4096 on the maker domain', at('https://app.kor.example/'), { port: 4100 }, 'kor.example', 'http://localhost:4096'],
  ['no maker domain configured', at('https://app.kor.example/'), undefined, '', 'https://app.kor.example'],
  ['the page origin without host values', at('http://127.0.0.1:1420/session'), undefined, 'kor.example', 'http://127.0.0.1:1420'],
])('takes %s', (_, location, zelvo, webDomain, expected) => {
  expect(defaultServerUrl({ location, zelvo, webDomain })).toBe(expected)
})
