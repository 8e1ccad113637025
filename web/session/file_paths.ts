// The many ways a file of the working directory is named (absolute paths, relative ones, "file://"
// tab ids, links with a fragment), reduced to one path relative to the directory.
import type { LineSelection } from './prompt_types'
import type { SelectedLines } from './diff/line_selection'

const TAB_PREFIX = 'file://'

// A "file://" text is a link or a tab id: a query or a fragment ends its path there, and a tab id
// writes these three characters of a file name escaped, so a name holding them comes back whole.
const IN_TAB_ID: Record<string, string> = { '%': '%25', '#': '%23', '?': '%3F' }
const FROM_TAB_ID: Record<string, string> = { '%25': '%', '%23': '#', '%3F': '?', '%3f': '?' }

// A link to lines of a file ("src/a.ts#L10", "#L3-L9") names the file before it.
const LINE_ANCHOR = /#L\d+(?:-L?\d+)?$/

/**
 * Each step runs once, in this order; ".." and separators are left as they are. A plain path is a
 * file name as it is, "#" and "?" included, but for a trailing line anchor; a "file://" text loses
 * its query or fragment.
 */
export function normalizePath(path: string, root: string): string {
  let p = path.replace(LINE_ANCHOR, '')
  if (p.startsWith(TAB_PREFIX)) {
    p = p.slice(TAB_PREFIX.length)
    const cut = [p.indexOf('#'), p.indexOf('?')].filter((i) => i >= 0)
    if (cut.length) p = p.slice(0, Math.min(...cut))
    p = p.replace(/%(25|23|3[Ff])/g, (escaped) => FROM_TAB_ID[escaped])
  }
  if (root) {
    const prefix = root.endsWith('/') ? root : `${root}/`
    if (p.startsWith(prefix)) p = p.slice(prefix.length)
    if (p.startsWith(root)) p = p.slice(root.length)
  }
  if (p.startsWith('./')) p = p.slice(2)
  if (p.startsWith('/')) p = p.slice(1)
  return p
}

export function fileTab(relativePath: string): string {
  return `${TAB_PREFIX}${relativePath.replace(/[%#?]/g, (char) => IN_TAB_ID[char])}`
}

export function pathFromTab(tab: string, root: string): string | undefined {
  if (!tab.startsWith(TAB_PREFIX)) return undefined
  return normalizePath(tab, root)
}

/** The prompt's selection of a line range (start and end in order, whole lines). */
export function lineSelectionRange(range: { start: number; end: number }): LineSelection {
  return { startLine: Math.min(range.start, range.end), startChar: 0, endLine: Math.max(range.start, range.end), endChar: 0 }
}

/** A selection made upwards turned around, so that a stored one always reads downwards. */
export function orderedSelection(selection: SelectedLines): SelectedLines {
  if (selection.start <= selection.end) return { ...selection }
  const side = selection.endSide ?? selection.side
  const endSide = selection.side !== side ? selection.side : undefined
  const turned: SelectedLines = { start: selection.end, end: selection.start }
  if (side !== undefined) turned.side = side
  if (endSide !== undefined) turned.endSide = endSide
  return turned
}

/** The paths to delete so that at most `limit` remain, oldest first, never `keep`. */
export function pathsToPrune(paths: readonly string[], limit: number, keep?: string): string[] {
  let excess = paths.length - limit
  const doomed: string[] = []
  for (const path of paths) {
    if (excess <= 0) break
    if (path === keep) continue
    doomed.push(path)
    excess--
  }
  return doomed
}
