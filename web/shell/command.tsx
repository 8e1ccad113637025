// The `Command` context: registered commands, their key bindings and the command palette.
import { createMemo, createSignal, getOwner, onCleanup, onMount, runWithOwner, Show, type Accessor, type JSX } from 'solid-js'
import {
  effectiveOptions,
  keyAction,
  PALETTE_COMMAND_ID,
  paletteKeybind,
  type CommandOption,
  type CommandSource,
  type UserKeybinds,
} from './command_options'
import { defineContext } from './define_context'
import { useDialog } from './dialog'
import { Dialog } from './dialog_frame'
import { formatKeybind } from './keybind'
import { List } from './list'

export type { CommandOption, CommandSource } from './command_options'

export interface CommandValue {
  register(commands: () => CommandOption[]): void
  trigger(id: string, source: CommandSource): void
  keybind(id: string): string
  show(): void
  keybinds(enabled: boolean): void
  suspended(): boolean
  /** Whether the key press runs a command (or opens the palette): views that take keys for
   * themselves, such as the terminal, let such presses through. */
  bound(event: KeyboardEvent): boolean
  options: Accessor<CommandOption[]>
}

function createCommands(props: { keybinds?: Accessor<UserKeybinds> }): CommandValue {
  const dialog = useDialog()
  const owner = getOwner()
  const [registrations, setRegistrations] = createSignal<Accessor<CommandOption[]>[]>([])
  const [suspensions, setSuspensions] = createSignal(0)
  const user = () => props.keybinds?.() ?? {}

  const options = createMemo(() =>
    effectiveOptions(
      registrations().map((r) => r()),
      user(),
    ),
  )
  const palette = () => paletteKeybind(user())

  function show() {
    if (dialog.active) return
    runWithOwner(owner, () => dialog.show(() => <CommandPalette options={options} />))
  }

  const actionOf = (event: KeyboardEvent) => keyAction(event, { options: options(), palette: palette(), suspended: suspensions() > 0 })

  function onKeyDown(event: KeyboardEvent) {
    const action = actionOf(event)
    if (action.kind === 'none') return
    event.preventDefault()
    if (action.kind === 'palette') show()
    else action.option.onSelect?.('keybind')
  }

  onMount(() => document.addEventListener('keydown', onKeyDown))
  onCleanup(() => document.removeEventListener('keydown', onKeyDown))

  return {
    register(commands) {
      const registration = createMemo(commands)
      setRegistrations((list) => [registration, ...list])
      onCleanup(() => setRegistrations((list) => list.filter((r) => r !== registration)))
    },
    trigger(id, source) {
      options()
        .find((o) => o.id === id)
        ?.onSelect?.(source)
    },
    keybind(id) {
      if (id === PALETTE_COMMAND_ID) return formatKeybind(palette())
      return formatKeybind(options().find((o) => o.id === id)?.keybind)
    },
    show,
    keybinds(enabled) {
      setSuspensions((n) => n + (enabled ? -1 : 1))
    },
    suspended: () => suspensions() > 0,
    bound: (event) => actionOf(event).kind !== 'none',
    options,
  }
}

const CommandContext = defineContext({ name: 'Command', init: createCommands })
/** Mounted around the app shell; `keybinds` are the user's overrides by command id. */
export const CommandProvider = CommandContext.provider
export const useCommand = CommandContext.use

export function CommandPalette(props: { options: Accessor<CommandOption[]> }): JSX.Element {
  const dialog = useDialog()
  return (
    <Dialog title="Commands">
      <List<CommandOption>
        items={() => props.options().filter((o) => !o.disabled)}
        key={(o) => o.id}
        filterKeys={['title', 'description', 'category']}
        groupBy={(o) => o.category ?? ''}
        search={{ placeholder: 'Search commands', autofocus: true }}
        emptyMessage="No commands found"
        onSelect={(option) => {
          dialog.close()
          option.onSelect?.('palette')
        }}
      >
        {(option) => (
          <div data-slot="command-row" class="flex w-full items-center gap-2">
            <div class="flex min-w-0 flex-1 flex-col text-left">
              <span class="text-text-strong">{option.title}</span>
              <Show when={option.description}>
                <span class="truncate text-text-weak">{option.description}</span>
              </Show>
            </div>
            <Show when={option.keybind}>
              <span class="text-12-regular text-text-weaker">{formatKeybind(option.keybind)}</span>
            </Show>
          </div>
        )}
      </List>
    </Dialog>
  )
}
