// The Shortcuts page of the settings dialog: every bindable command by group, searchable, with its
// binding; a row's button records a new binding from the next key press.
import { createMemo, createSignal, For, onCleanup, onMount, Show, type JSX } from 'solid-js'
import { useSettings } from '../client/contexts'
import { useCommand } from '../shell/command'
import { formatKeybind } from '../shell/keybind'
import { pushToast } from '../shell/toast'
import { Button, useLanguage } from '../shell/ui'
import { SettingsEmpty, SettingsPage, SettingsSearch, SettingsSection } from './settings_page'
import { recordCombination, shortcutConflicts, shortcutEntries, shortcutRows, type ShortcutGroup } from './shortcut_rules'

const groupKeys: Record<ShortcutGroup, string> = {
  general: 'settings.shortcuts.group.general',
  session: 'settings.shortcuts.group.session',
  navigation: 'settings.shortcuts.group.navigation',
  modelAndAgent: 'settings.shortcuts.group.modelAndAgent',
  terminal: 'settings.shortcuts.group.terminal',
  prompt: 'settings.shortcuts.group.prompt',
}

export function ShortcutsSettings(): JSX.Element {
  const language = useLanguage()
  const command = useCommand()
  const settings = useSettings()
  const t = (key: string, params?: Record<string, string>) => language.t(key, params) ?? ''
  const [active, setActive] = createSignal<string>()
  const [filter, setFilter] = createSignal('')

  const user = () => ({ ...settings.current.keybinds })
  const entries = createMemo(() => shortcutEntries(t('command.palette'), command.options(), user()))
  const collator = createMemo(() => new Intl.Collator(language.locale()))
  const rows = createMemo(() =>
    shortcutRows(
      entries(),
      filter(),
      (id) => command.keybind(id),
      (a, b) => collator().compare(a, b),
    ),
  )
  const hasUserBindings = () => Object.values(user()).some((text) => typeof text === 'string')

  // Every start suspends the command's key handling once and every stop resumes it once.
  function stop() {
    if (active() === undefined) return
    setActive(undefined)
    command.keybinds(true)
  }
  function toggle(id: string) {
    if (active() === id) return stop()
    stop()
    setActive(id)
    command.keybinds(false)
  }

  function onKeyDown(event: KeyboardEvent) {
    const id = active()
    if (id === undefined) return
    // Nothing else hears a key press while one is being recorded: no binding fires, Escape does not close the dialog.
    event.preventDefault()
    event.stopImmediatePropagation()
    if (event.key === 'Escape') return stop()
    if ((event.key === 'Backspace' || event.key === 'Delete') && !event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey) {
      settings.keybinds.set(id, 'none')
      return stop()
    }
    const combination = recordCombination(event)
    if (combination === undefined) return
    const conflicts = shortcutConflicts(combination, id, entries(), user(), command.options())
    if (conflicts.length > 0) {
      pushToast({
        title: t('settings.shortcuts.conflict.title'),
        description: t('settings.shortcuts.conflict.description', {
          keybind: formatKeybind(combination),
          titles: conflicts.map((c) => c.title).join(', '),
        }),
      })
      return
    }
    settings.keybinds.set(id, combination)
    stop()
  }

  onMount(() => document.addEventListener('keydown', onKeyDown, true))
  onCleanup(() => {
    document.removeEventListener('keydown', onKeyDown, true)
    stop()
  })

  function resetAll() {
    stop()
    settings.keybinds.resetAll()
    pushToast({ title: t('settings.shortcuts.reset.toast.title'), description: t('settings.shortcuts.reset.toast.description') })
  }

  return (
    <SettingsPage
      title={t('settings.shortcuts.title')}
      actions={
        <Button data-action="reset-shortcuts" size="small" variant="secondary" disabled={!hasUserBindings()} onClick={resetAll}>
          {t('settings.shortcuts.reset.button')}
        </Button>
      }
      search={<SettingsSearch value={filter()} onChange={setFilter} placeholder={t('settings.shortcuts.search.placeholder')} />}
    >
      <For each={rows()}>
        {(group) => (
          <SettingsSection title={t(groupKeys[group.group])}>
            <For each={group.entries}>
              {(entry) => (
                <div data-component="shortcut-row" data-command={entry.id} class="flex items-center justify-between gap-4 py-2.5">
                  <span class="min-w-0 truncate text-14-regular text-text-strong">{entry.title}</span>
                  <button
                    type="button"
                    data-slot="shortcut-keybind"
                    data-recording={active() === entry.id ? '' : undefined}
                    class="h-7 shrink-0 rounded-md px-2.5 text-12-medium"
                    classList={{
                      'border border-border-weak-base bg-surface-inset-base text-text-weak': active() === entry.id,
                      'bg-surface-base text-text-base hover:bg-surface-base-hover active:bg-surface-base-active': active() !== entry.id,
                    }}
                    onClick={() => toggle(entry.id)}
                  >
                    {active() === entry.id
                      ? t('settings.shortcuts.pressKeys')
                      : command.keybind(entry.id) || t('settings.shortcuts.unassigned')}
                  </button>
                </div>
              )}
            </For>
          </SettingsSection>
        )}
      </For>
      <Show when={filter() !== '' && rows().length === 0}>
        <SettingsEmpty message={t('settings.shortcuts.search.empty')} search={filter()} />
      </Show>
    </SettingsPage>
  )
}
