// Reading the release-notes feed and choosing the highlights between two versions.

export interface Highlight {
  title: string
  description: string
  media?: { type: 'image' | 'video'; src: string; alt: string }
}

export interface Release {
  tag?: string
  highlights: Highlight[]
}

export const MAX_HIGHLIGHTS = 5

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value)

/** A present text field: a text not empty after trimming (trimmed), or a number (its decimal text). */
function text(value: unknown): string | undefined {
  if (typeof value === 'number') return String(value)
  if (typeof value !== 'string') return undefined
  const trimmed = value.trim()
  return trimmed === '' ? undefined : trimmed
}

const first = (record: Record<string, unknown>, ...keys: string[]) => keys.map((k) => text(record[k])).find((v) => v !== undefined)

function readHighlight(value: unknown): Highlight | undefined {
  if (!isObject(value)) return undefined
  const title = text(value.title)
  const description = first(value, 'description', 'shortDescription')
  if (title === undefined || description === undefined) return undefined
  const highlight: Highlight = { title, description }
  const media = value.media
  if (isObject(media)) {
    const type = text(media.type)?.toLowerCase()
    const src = first(media, 'src', 'url')
    if ((type === 'image' || type === 'video') && src !== undefined) highlight.media = { type, src, alt: title }
  }
  return highlight
}

function readRelease(value: unknown): Release | undefined {
  if (!isObject(value)) return undefined
  const highlights: Highlight[] = []
  const groups = Array.isArray(value.highlights) ? value.highlights : []
  for (const group of groups) {
    if (!isObject(group) || typeof group.source !== 'string' || !group.source.toLowerCase().includes('desktop')) continue
    const items = Array.isArray(group.items) ? group.items : [group]
    for (const item of items) {
      const highlight = readHighlight(item)
      if (highlight) highlights.push(highlight)
    }
  }
  return { tag: first(value, 'tag', 'tag_name', 'name'), highlights }
}

/** The releases of a feed document, newest first as the feed lists them. */
export function parseReleases(document: unknown): Release[] {
  const list = Array.isArray(document) ? document : isObject(document) && Array.isArray(document.releases) ? document.releases : []
  return list.map(readRelease).filter((r): r is Release => r !== undefined)
}

export function normalizeVersion(version: string | undefined): string | undefined {
  const trimmed = version?.trim()
  if (!trimmed) return undefined
  return trimmed.replace(/^[vV]/, '')
}

export function selectHighlights(releases: readonly Release[], current: string | undefined, previous: string | undefined): Highlight[] {
  const now = normalizeVersion(current)
  const before = normalizeVersion(previous)
  const tagOf = (r: Release) => normalizeVersion(r.tag)
  let start = now === undefined ? -1 : releases.findIndex((r) => tagOf(r) === now)
  if (start < 0) start = 0
  let end = before === undefined ? -1 : releases.findIndex((r, i) => i >= start && tagOf(r) === before)
  if (end < 0) end = releases.length
  const seen = new Set<string>()
  const chosen: Highlight[] = []
  for (const highlight of releases.slice(start, end).flatMap((r) => r.highlights)) {
    const identity = [highlight.title, highlight.description, highlight.media?.type ?? '', highlight.media?.src ?? ''].join('\n')
    if (seen.has(identity)) continue
    seen.add(identity)
    chosen.push(highlight)
  }
  return chosen.slice(0, MAX_HIGHLIGHTS)
}
