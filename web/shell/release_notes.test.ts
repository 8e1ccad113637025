import { describe, expect, it } from 'vitest'
import { normalizeVersion, parseReleases, selectHighlights } from './release_notes'

const h = (title: string) => ({ source: 'desktop', title, description: `${title} text` })
const feed = (...tags: [string, string[]][]) => ({ releases: tags.map(([tag, titles]) => ({ tag, highlights: titles.map(h) })) })
const titles = (doc: unknown, current?: string, previous?: string) =>
  selectHighlights(parseReleases(doc), current, previous).map((x) => x.title)

describe('release-notes selection', () => {
  const three = feed(['v1.1.65', ['a', 'b']], ['v1.1.64', ['c']], ['v1.1.60', ['old']])

  it.each([
    ['between the stored and the running version', three, '1.1.65', '1.1.60', ['a', 'b', 'c']],
    ['from the newest when the running version is missing', three, '9.9.9', '1.1.64', ['a', 'b']],
    ['to the end when the stored version is missing', three, 'v1.1.64', '1.0.0', ['c', 'old']],
    ['at most five', feed(['v2', ['1', '2', '3']], ['v1', ['4', '5', '6']]), '2', undefined, ['1', '2', '3', '4', '5']],
    ['repeats once', feed(['v2', ['x', 'y']], ['v1', ['x']]), '2', undefined, ['x', 'y']],
  ])('%s', (_, doc, current, previous, expected) => {
    expect(titles(doc, current, previous)).toEqual(expected)
  })

  it('reads both document forms, tag fallbacks, and only desktop groups', () => {
    const releases = parseReleases([
      {
        tag_name: ' v3 ',
        highlights: [
          { source: 'web', title: 'w', description: 'w' },
          { source: 'Desktop app', items: [h('d'), { title: 'no text' }] },
        ],
      },
      { name: 2, highlights: 'not a list' },
      'not a release',
    ])
    expect(releases).toEqual([
      { tag: 'v3', highlights: [{ title: 'd', description: 'd text' }] },
      { tag: '2', highlights: [] },
    ])
    expect(parseReleases({ releases: 'x' })).toEqual([])
    expect(parseReleases(null)).toEqual([])
  })

  it('keeps only image and video media, with the title as alternative text', () => {
    const [good, other, nosrc] = parseReleases([
      {
        tag: '1',
        highlights: [
          {
            source: 'desktop',
            items: [
              { title: 'i', shortDescription: 's', media: { type: 'IMAGE', url: 'https://x/i.png' } },
              { title: 'g', description: 'd', media: { type: 'gif', src: 'https://x/g.gif' } },
              { title: 'v', description: 'd', media: { type: 'video' } },
            ],
          },
        ],
      },
    ])[0].highlights
    expect(good).toEqual({ title: 'i', description: 's', media: { type: 'image', src: 'https://x/i.png', alt: 'i' } })
    expect(other).toEqual({ title: 'g', description: 'd' })
    expect(nosrc).toEqual({ title: 'v', description: 'd' })
  })

  it.each([
    [' v1.2 ', '1.2'],
    ['V1.2', '1.2'],
    ['vv1', 'v1'],
    ['  ', undefined],
    [undefined, undefined],
  ])('normalises %j to %j', (input, expected) => {
    expect(normalizeVersion(input)).toBe(expected)
  })
})
