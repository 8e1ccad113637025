// The command registry's pure rules: which registered commands count, with which bindings, and
// what one key press does.
import { matchKeybind, parseKeybind } from './keybind'

export type CommandSource = 'keybind' | 'palette' | (string & {})

export interface CommandOption {
  id: string
  title: string
  description?: string
  category?: string
  keybind?: string
  disabled?: boolean
  onSelect?: (source: CommandSource) => void
}

export const PALETTE_COMMAND_ID = 'command.palette'
export const PALETTE_DEFAULT_KEYBIND = 'mod+shift+p'

export type UserKeybinds = Readonly<Record<string, string | undefined>>

const bound = (text: string | undefined) => (text === undefined || text === '' || text.trim().toLowerCase() === 'none' ? undefined : text)

/**
 * Registrations newest first, each a list in its own order. A newer registration shadows an older
 * command with the same id; each kept command carries its effective binding.
 */
export function effectiveOptions(registrations: readonly (readonly CommandOption[])[], user: UserKeybinds): CommandOption[] {
  const seen = new Set<string>()
  const result: CommandOption[] = []
  for (const list of registrations) {
    for (const option of list) {
      if (seen.has(option.id)) continue
      seen.add(option.id)
      const keybind = bound(option.id in user && user[option.id] !== undefined ? user[option.id] : option.keybind)
      const { keybind: _default, ...rest } = option
      result.push(keybind === undefined ? rest : { ...rest, keybind })
    }
  }
  return result
}

export function paletteKeybind(user: UserKeybinds): string | undefined {
  return bound(user[PALETTE_COMMAND_ID] ?? PALETTE_DEFAULT_KEYBIND)
}

export type KeyAction = { kind: 'none' } | { kind: 'palette' } | { kind: 'command'; option: CommandOption }

export function keyAction(
  event: Pick<KeyboardEvent, 'key'> & Partial<KeyboardEvent>,
  state: { options: readonly CommandOption[]; palette: string | undefined; suspended: boolean; apple?: boolean },
): KeyAction {
  if (state.suspended) return { kind: 'none' }
  if (matchKeybind(parseKeybind(state.palette, state.apple), event)) return { kind: 'palette' }
  for (const option of state.options) {
    if (option.disabled || !option.keybind) continue
    if (matchKeybind(parseKeybind(option.keybind, state.apple), event)) return { kind: 'command', option }
  }
  return { kind: 'none' }
}
