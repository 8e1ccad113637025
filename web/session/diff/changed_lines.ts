// How many lines two texts differ in, counted between their common start and common end: what a
// comparison has to work through, whatever the length of the lines the two texts share.
import { lineCount } from './line_count'

/** The lines of both texts that lie between their longest common start and end, counted together. */
export function changedLineCount(before: string, after: string): number {
  const shorter = Math.min(before.length, after.length)
  let start = 0
  while (start < shorter && before.charCodeAt(start) === after.charCodeAt(start)) start++
  let end = 0
  while (end < shorter - start && before.charCodeAt(before.length - 1 - end) === after.charCodeAt(after.length - 1 - end)) end++
  if (start === before.length && start === after.length) return 0
  // Whole lines: from the start of the line where the texts part to the end of the line where they meet again.
  const from = before.lastIndexOf('\n', start - 1) + 1
  return lineCount(before, from, before.length - end) + lineCount(after, from, after.length - end)
}
