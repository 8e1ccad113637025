// Theme tokens may be var(--...) references (the default theme is made of them). Consumers that
// need a real colour, such as the terminal emulator, resolve them here first.

export type ReadVariable = (name: string) => string

const VAR = /^var\(\s*(--[\w-]+)\s*(?:,\s*(.*))?\)$/s

export function rootVariableReader(doc: Document = document): ReadVariable {
  const style = getComputedStyle(doc.documentElement)
  return (name) => style.getPropertyValue(name).trim()
}

/** Follows var() chains (with fallbacks) to a concrete value; gives undefined for a dangling or cyclic reference. */
export function resolveColor(value: string, read: ReadVariable, depth = 0): string | undefined {
  const text = value.trim()
  const match = VAR.exec(text)
  if (!match) return text || undefined
  if (depth > 16) return undefined
  const referenced = read(match[1])
  if (referenced) return resolveColor(referenced, read, depth + 1)
  return match[2] !== undefined ? resolveColor(match[2], read, depth + 1) : undefined
}

/** A token's references are looked up among the tokens themselves first, then through `read`. */
export function resolveTokenColors(tokens: Record<string, string>, read: ReadVariable): Record<string, string> {
  const lookup: ReadVariable = (name) => tokens[name.slice(2)] ?? read(name)
  const out: Record<string, string> = {}
  for (const [name, value] of Object.entries(tokens)) {
    const resolved = resolveColor(value, lookup)
    if (resolved !== undefined) out[name] = resolved
  }
  return out
}
