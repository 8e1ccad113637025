// What both views hand the viewer by default, and the file records they render.
import { getFiletypeFromFileName, type FileContents } from '@pierre/diffs'
import { fnv1aHash } from '../../client/text_codecs'
import type { DiffStyle } from '../../shell/layout'
import { HIGHLIGHTER } from '../highlight/highlighter'
import { languageId } from '../highlight/language_table'
import { QUENRA_THEME_NAME } from '../highlight/quenra_theme'
import { viewerStyle } from './viewer_style'

export interface FileRecord {
  name: string
  contents?: unknown
  [member: string]: unknown
}

export function viewOptions(diffStyle: DiffStyle) {
  return {
    theme: QUENRA_THEME_NAME,
    themeType: 'system' as const,
    disableLineNumbers: false,
    overflow: 'wrap' as const,
    diffStyle,
    diffIndicators: 'bars' as const,
    disableBackground: false,
    expansionLineCount: 20,
    lineDiffType: diffStyle === 'split' ? ('word-alt' as const) : ('none' as const),
    maxLineDiffLength: 1000,
    maxLineLengthForHighlighting: 1000,
    // The viewer's own name for the same limit.
    tokenizeMaxLineLength: 1000,
    disableFileHeader: true,
    unsafeCSS: viewerStyle,
    preferredHighlighter: HIGHLIGHTER,
    // The lines are compared by the library's WebAssembly differ: the JavaScript one holds the page
    // for half a second on a 5,000-line file with changes all through it.
    parseDiffOptions: { preferredDiffLib: '@pierre/patches' as const },
  }
}

/**
 * The viewer's language for a file name, as its grammar's own id (the Markdown view loads grammars
 * by that id too). A language the page does not ship would fail the whole view, so it is shown as
 * plain text.
 */
export function languageOf(name: string): string {
  const language = getFiletypeFromFileName(name)
  return (language && languageId(language)) || 'text'
}

/** Contents that are not text count as empty; empty contents carry no cache key. */
export function fileContents(record: FileRecord | undefined, cacheKey?: string): FileContents {
  const contents = typeof record?.contents === 'string' ? record.contents : ''
  const name = typeof record?.name === 'string' ? record.name : ''
  const file = { ...(record ?? {}), name, contents, lang: languageOf(name) } as FileContents & Record<string, unknown>
  const key = cacheKey ?? (contents ? fnv1aHash(contents) : undefined)
  if (key !== undefined) file.cacheKey = key
  else delete file.cacheKey
  return file
}
