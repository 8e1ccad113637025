// Paths of the working directory are shown relative to it.

/**
 * Removes the working directory from every path in a text. A match counts only where the directory
 * ends at a path boundary, so "/home/u" is not cut out of "/home/user/x".
 */
export function stripDirectory(text: string, directory: string): string {
  if (!text) return ''
  if (!directory) return text
  const dir = directory.replace(/[/\\]+$/, '')
  if (!dir) return text
  let out = ''
  let from = 0
  for (let at = text.indexOf(dir); at !== -1; at = text.indexOf(dir, at + 1)) {
    if (at < from) continue
    const next = text[at + dir.length]
    if (next !== undefined && /[\p{L}\p{N}_.\-~]/u.test(next)) continue
    out += text.slice(from, at)
    from = at + dir.length
  }
  return out + text.slice(from)
}
