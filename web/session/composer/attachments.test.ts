import { describe, expect, it } from 'vitest'
import { base64Bytes, classifyDroppedPath } from './attachments'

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
