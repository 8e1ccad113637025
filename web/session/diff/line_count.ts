// How many lines a text holds: what decides whether a view draws only the lines near it, and what
// a comparison of two texts has to work through.

/**
 * The lines of `text` between `from` and `to`. A newline ends a line: one at the very end starts
 * none, and an empty range holds no line.
 */
export function lineCount(text: string, from = 0, to = text.length): number {
  if (to <= from) return 0
  let count = 1
  for (let at = text.indexOf('\n', from); at >= 0 && at < to - 1; at = text.indexOf('\n', at + 1)) count++
  return count
}
