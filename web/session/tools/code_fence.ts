// Tool output shown as a fenced Markdown code block.

/**
 * Wraps text in a code fence longer than any run of backticks inside it, so output that holds a
 * fence of its own cannot close the block early and turn the rest into Markdown.
 */
export function codeFence(info: string, content: string): string {
  let longest = 0
  for (const run of content.match(/`+/g) ?? []) longest = Math.max(longest, run.length)
  const fence = '`'.repeat(Math.max(3, longest + 1))
  return `${fence}${info}\n${content}\n${fence}`
}
