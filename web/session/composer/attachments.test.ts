import { describe, expect, it } from 'vitest'
import { base64Bytes, classifyDroppedPath, pastedImageName, pastedImageUrls } from './attachments'

describe('classifyDroppedPath', () => {
  it.each([
    ['/home/u/Photo.PNG', { kind: 'image', mime: 'image/png', filename: 'Photo.PNG' }],
    ['/home/u/a.jpeg', { kind: 'image', mime: 'image/jpeg', filename: 'a.jpeg' }],
    ['C:\\Users\\u\\Pictures\\shot.webp', { kind: 'image', mime: 'image/webp', filename: 'shot.webp' }],
    ['/tmp/.gif', { kind: 'image', mime: 'image/gif', filename: '.gif' }],
    ['/data/listings.JSON', { kind: 'data' }],
    ['/data/sheet.xlsx', { kind: 'data' }],
    ['/docs/contract.pdf', undefined],
    ['/docs/notes', undefined],
  ])('%s', (path, expected) => {
    expect(classifyDroppedPath(path)).toEqual(expected)
  })
})

describe('base64Bytes', () => {
  it.each([
    ['', 0],
    ['eA==', 1],
    ['eHk=', 2],
    ['eHl6', 3],
  ])('%j decodes to %i bytes', (text, bytes) => {
    expect(base64Bytes(text)).toBe(bytes)
  })
})

describe('pastedImageUrls', () => {
  // What the engine's own paste carries, and markup that must never name something to fetch.
  it.each<[string, string, string[]]>([
    ["the engine's image", '<img src="blob:korth://localhost/1b2c">', ['blob:korth://localhost/1b2c']],
    ['two images, in order', '<meta charset="utf-8"><img src="blob:a"><p>x<img src="blob:b"></p>', ['blob:a', 'blob:b']],
    ['a web image', '<img src="https://example.invalid/a.png">', []],
    ['data and script sources', '<img src="data:image/png;base64,AA"><img src="javascript:alert(1)">', []],
    ['an image without a source', '<img>', []],
    ['a script, not an image', '<script>window.__pasted = 1</script><svg><image href="blob:x"/></svg>', []],
    ['text', 'blob:korth://localhost/1b2c', []],
    ['broken markup', '<img src="blob:x"<<\u0000\uFFFF<img src=', []],
    ['nothing', '', []],
  ])('%s', (_name, html, urls) => {
    expect(pastedImageUrls(html)).toEqual(urls)
    expect((window as { __pasted?: number }).__pasted).toBeUndefined()
  })
})

describe('pastedImageName', () => {
  it.each([
    ['image/png', 'image.png'],
    ['image/jpeg', 'image.jpg'],
    ['image/webp', 'image.webp'],
    ['', 'image'],
  ])('%s: %s', (mime, name) => {
    expect(pastedImageName(mime)).toBe(name)
  })
})
