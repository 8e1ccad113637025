// The Select's preview hook: one highlighted option at a time, with the clean-up of the previous
// one run before the next preview starts. Kept apart from Solid so its order can be tested alone.
export type Cleanup = () => void

export function createHighlightPreview<T>(keyOf: (option: T) => unknown, onHighlight?: (option: T) => Cleanup | void) {
  let key: unknown = undefined
  let hasKey = false
  let cleanup: Cleanup | undefined

  return {
    highlight(option: T) {
      if (!onHighlight) return
      const next = keyOf(option)
      if (hasKey && next === key) return
      cleanup?.()
      cleanup = onHighlight(option) || undefined
      key = next
      hasKey = true
    },
    clear() {
      const done = cleanup
      cleanup = undefined
      key = undefined
      hasKey = false
      done?.()
    },
  }
}

/** Groups in the order their names first occur, options in their own order. */
export function groupOptions<T>(options: readonly T[], groupBy?: (option: T) => string): { name: string; options: T[] }[] {
  const groups = new Map<string, T[]>()
  for (const option of options) {
    const name = groupBy ? groupBy(option) : ''
    if (!groups.has(name)) groups.set(name, [])
    groups.get(name)!.push(option)
  }
  return [...groups].map(([name, list]) => ({ name, options: list }))
}
