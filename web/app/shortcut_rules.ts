// The Shortcuts page's rules, apart from rendering: which commands are listed under which group,
// what a key press records, and which bindings a new one would collide with.
import fuzzysort from 'fuzzysort'
import { PALETTE_COMMAND_ID, PALETTE_DEFAULT_KEYBIND, type CommandOption, type UserKeybinds } from '../shell/command_options'
import { formatKeybind, isApplePlatform, keyWord, parseKeybind } from '../shell/keybind'

export type ShortcutGroup = 'general' | 'session' | 'navigation' | 'modelAndAgent' | 'terminal' | 'prompt'

export const shortcutGroups: readonly ShortcutGroup[] = ['general', 'session', 'navigation', 'modelAndAgent', 'terminal', 'prompt']

export interface ShortcutEntry {
  id: string
  title: string
  group: ShortcutGroup
}

const startsWithAny = (id: string, prefixes: string[]) => prefixes.some((p) => id.startsWith(p))

export function shortcutGroupOf(id: string): ShortcutGroup {
  if (id === PALETTE_COMMAND_ID) return 'general'
  if (id.startsWith('terminal.')) return 'terminal'
  if (startsWithAny(id, ['model.', 'agent.', 'mcp.'])) return 'modelAndAgent'
  if (id.startsWith('file.')) return 'navigation'
  if (id.startsWith('prompt.')) return 'prompt'
  if (startsWithAny(id, ['session.', 'message.', 'permissions.', 'steps.', 'review.'])) return 'session'
  return 'general'
}

/** The palette first, then every registered command, then ids bound by the user that nothing registers now. */
export function shortcutEntries(paletteTitle: string, options: readonly CommandOption[], user: UserKeybinds): ShortcutEntry[] {
  const entries = new Map<string, ShortcutEntry>()
  entries.set(PALETTE_COMMAND_ID, { id: PALETTE_COMMAND_ID, title: paletteTitle, group: 'general' })
  for (const option of options) {
    if (option.id.startsWith('suggested.') || entries.has(option.id)) continue
    entries.set(option.id, { id: option.id, title: option.title, group: shortcutGroupOf(option.id) })
  }
  for (const [id, text] of Object.entries(user)) {
    if (typeof text !== 'string' || entries.has(id)) continue
    entries.set(id, { id, title: id, group: shortcutGroupOf(id) })
  }
  return [...entries.values()]
}

/** One normalised text per alternative of a binding: the modifiers in a fixed order, then the key. */
export function keybindSignatures(text: string | undefined, apple = isApplePlatform()): string[] {
  return parseKeybind(text, apple).flatMap((combo) => {
    const parts = [combo.ctrl && 'ctrl', combo.alt && 'alt', combo.shift && 'shift', combo.meta && 'meta', combo.key].filter(
      (p): p is string => typeof p === 'string' && p !== '',
    )
    return parts.length > 0 ? [parts.join('+')] : []
  })
}

const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'Meta'])

type KeyPress = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>

/** The binding text a key press records, or undefined while only modifiers are held. */
export function recordCombination(event: KeyPress, apple = isApplePlatform()): string | undefined {
  if (MODIFIER_KEYS.has(event.key) || !event.key) return undefined
  const parts: string[] = []
  if (apple ? event.metaKey : event.ctrlKey) parts.push('mod')
  if (apple && event.ctrlKey) parts.push('ctrl')
  if (!apple && event.metaKey) parts.push('meta')
  if (event.altKey) parts.push('alt')
  if (event.shiftKey) parts.push('shift')
  parts.push(keyWord(event.key))
  return parts.join('+')
}

/** The entries already bound to any alternative of `combination`, other than the one being recorded. */
export function shortcutConflicts(
  combination: string,
  recordingId: string,
  entries: readonly ShortcutEntry[],
  user: UserKeybinds,
  options: readonly CommandOption[],
  apple = isApplePlatform(),
): ShortcutEntry[] {
  const bySignature = new Map<string, ShortcutEntry[]>()
  const add = (text: string | undefined, entry: ShortcutEntry) => {
    for (const signature of keybindSignatures(text, apple)) {
      const list = bySignature.get(signature) ?? []
      list.push(entry)
      bySignature.set(signature, list)
    }
  }
  for (const entry of entries) {
    if (entry.id === PALETTE_COMMAND_ID) {
      add(typeof user[PALETTE_COMMAND_ID] === 'string' ? user[PALETTE_COMMAND_ID] : PALETTE_DEFAULT_KEYBIND, entry)
      continue
    }
    const own = user[entry.id]
    add(typeof own === 'string' ? own : options.find((o) => o.id === entry.id)?.keybind, entry)
  }
  const found = new Map<string, ShortcutEntry>()
  for (const signature of keybindSignatures(combination, apple)) {
    for (const entry of bySignature.get(signature) ?? []) {
      if (entry.id !== recordingId && !found.has(entry.id)) found.set(entry.id, entry)
    }
  }
  return [...found.values()]
}

export interface ShortcutRows {
  group: ShortcutGroup
  entries: ShortcutEntry[]
}

/**
 * The rows shown: without a search each group sorted by title; with one, the fuzzy matches of title
 * or displayed binding, best first. Groups without rows are left out.
 */
export function shortcutRows(
  entries: readonly ShortcutEntry[],
  filter: string,
  keybindText: (id: string) => string,
  compare: (a: string, b: string) => number,
): ShortcutRows[] {
  const search = filter.trim().toLowerCase()
  const rows = new Map<ShortcutGroup, ShortcutEntry[]>(shortcutGroups.map((g) => [g, []]))
  if (search === '') {
    for (const entry of entries) rows.get(entry.group)!.push(entry)
    for (const list of rows.values()) list.sort((a, b) => compare(a.title, b.title))
  } else {
    const items = entries.map((entry) => ({ ...entry, keybind: keybindText(entry.id) }))
    for (const result of fuzzysort.go(search, items, { keys: ['title', 'keybind'], threshold: -10000 })) {
      const { keybind: _shown, ...entry } = result.obj
      rows.get(entry.group)!.push(entry)
    }
  }
  return shortcutGroups.map((group) => ({ group, entries: rows.get(group)! })).filter((g) => g.entries.length > 0)
}

export { formatKeybind }
