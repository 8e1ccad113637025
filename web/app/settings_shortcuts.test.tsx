import { toaster } from '@kobalte/core/toast'
import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { createSignal, Show, type JSX } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { SettingsProvider, useSettings } from '../client/contexts'
import { memoryPlatform } from '../client/test_platform'
import { CommandProvider, useCommand } from '../shell/command'
import { DialogProvider } from '../shell/dialog'
import { PlatformProvider } from '../shell/platform'
import { ToastRegion } from '../shell/toast'
import { KitLanguageBridge, LanguageProvider } from '../shell/ui'
import { ShortcutsSettings } from './settings_shortcuts'

function Commands(props: { children: JSX.Element }) {
  const settings = useSettings()
  return <CommandProvider keybinds={() => ({ ...settings.current.keybinds })}>{props.children}</CommandProvider>
}

async function setup(stored: Record<string, string> = {}) {
  const platform = memoryPlatform({ 'default.dat': { 'settings.v3': JSON.stringify({ keybinds: stored }) } })
  const [shown, setShown] = createSignal(true)
  const run = vi.fn()
  let command!: ReturnType<typeof useCommand>
  let settings!: ReturnType<typeof useSettings>
  render(() => (
    <PlatformProvider value={{ ...platform, openLink: async () => {} } as never}>
      <LanguageProvider store={{ read: () => ({ locale: 'en' }), write: () => {} }}>
        <KitLanguageBridge>
          <DialogProvider>
            <ToastRegion />
            <SettingsProvider>
              <Commands>
                {(() => {
                  command = useCommand()
                  settings = useSettings()
                  command.register(() => [
                    { id: 'settings.open', title: 'Open settings', keybind: 'mod+comma', onSelect: run },
                    { id: 'session.new', title: 'New session', keybind: 'mod+n', onSelect: () => {} },
                  ])
                  return null
                })()}
                <Show when={shown()}>
                  <ShortcutsSettings />
                </Show>
              </Commands>
            </SettingsProvider>
          </DialogProvider>
        </KitLanguageBridge>
      </LanguageProvider>
    </PlatformProvider>
  ))
  await screen.findByText('Keyboard shortcuts')
  const button = (id: string) => document.querySelector(`[data-command="${id}"] [data-slot="shortcut-keybind"]`) as HTMLButtonElement
  const key = (key: string, mods: Partial<KeyboardEventInit> = {}) => fireEvent.keyDown(document.body, { key, ...mods })
  return {
    platform,
    button,
    key,
    run,
    setShown,
    command: () => command,
    settings: () => settings,
    stored: () => JSON.parse(platform.files['default.dat']['settings.v3']).keybinds,
  }
}

describe('Shortcuts page', () => {
  afterEach(() => {
    toaster.clear()
    cleanup()
  })

  it('records a combination, which then fires the command; the reset button empties the map', async () => {
    const { button, key, run, stored } = await setup()
    const reset = screen.getByText('Reset to defaults').closest('button')!
    expect(reset.disabled).toBe(true)
    fireEvent.click(button('settings.open'))
    expect(button('settings.open').textContent).toBe('Press keys')
    key('Shift', { shiftKey: true })
    key('Control', { ctrlKey: true })
    expect(button('settings.open').textContent).toBe('Press keys')
    key('k', { ctrlKey: true, altKey: true })
    expect(stored()).toEqual({ 'settings.open': 'mod+alt+k' })
    expect(button('settings.open').textContent).toBe('Ctrl+Alt+K')
    key('k', { ctrlKey: true, altKey: true })
    expect(run).toHaveBeenCalledTimes(1)
    expect(reset.disabled).toBe(false)
    fireEvent.click(reset)
    expect(stored()).toEqual({})
    expect(await screen.findByText('Shortcuts reset')).toBeTruthy()
    expect(button('settings.open').textContent).toBe('Ctrl+Comma')
  })

  it('never stores a combination another command uses, and keeps recording', async () => {
    const { button, key, stored, command } = await setup()
    fireEvent.click(button('session.new'))
    key('P', { ctrlKey: true, shiftKey: true })
    expect(await screen.findByText('Shortcut already in use')).toBeTruthy()
    expect(screen.getByText('Ctrl+Shift+P is already assigned to Command palette.')).toBeTruthy()
    key(',', { ctrlKey: true })
    expect(screen.getByText('Ctrl+Comma is already assigned to Open settings.')).toBeTruthy()
    expect(stored()).toEqual({})
    expect(button('session.new').textContent).toBe('Press keys')
    // Its own present combination is no conflict: it is stored as the user's binding.
    key('n', { ctrlKey: true })
    expect(stored()).toEqual({ 'session.new': 'mod+n' })
    expect(command().suspended()).toBe(false)
  })

  it('Escape stops recording and leaves the binding; Backspace stores "none"; Ctrl+Backspace is a combination', async () => {
    const { button, key, run, stored } = await setup()
    fireEvent.click(button('settings.open'))
    const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true })
    const heard = vi.fn()
    document.addEventListener('keydown', heard)
    document.body.dispatchEvent(escape)
    document.removeEventListener('keydown', heard)
    expect(escape.defaultPrevented).toBe(true)
    expect(heard).not.toHaveBeenCalled()
    expect(button('settings.open').textContent).toBe('Ctrl+Comma')

    fireEvent.click(button('settings.open'))
    key('Backspace')
    expect(stored()).toEqual({ 'settings.open': 'none' })
    expect(button('settings.open').textContent).toBe('Unassigned')
    key(',', { ctrlKey: true })
    expect(run).not.toHaveBeenCalled()

    fireEvent.click(button('settings.open'))
    key('Backspace', { ctrlKey: true })
    expect(stored()).toEqual({ 'settings.open': 'mod+backspace' })
  })

  it('moves the recording between rows and resumes key handling once when the page goes away', async () => {
    const { button, key, command, setShown, stored, run } = await setup()
    fireEvent.click(button('settings.open'))
    fireEvent.click(button('session.new'))
    expect(button('settings.open').textContent).toBe('Ctrl+Comma')
    expect(button('session.new').textContent).toBe('Press keys')
    expect(command().suspended()).toBe(true)
    fireEvent.click(button('session.new'))
    expect(command().suspended()).toBe(false)
    fireEvent.click(button('session.new'))
    setShown(false)
    expect(command().suspended()).toBe(false)
    expect(stored()).toEqual({})
    key(',', { ctrlKey: true })
    expect(run).toHaveBeenCalledTimes(1)
  })

  it('lists a binding stored for a command that is not registered under its id, unassigned', async () => {
    const { button } = await setup({ 'gone.command': 'mod+g' })
    expect(document.querySelector('[data-command="gone.command"]')!.textContent).toContain('gone.command')
    expect(button('gone.command').textContent).toBe('Unassigned')
  })

  it('searches titles and bindings, and says when nothing matches', async () => {
    await setup()
    const search = screen.getByPlaceholderText('Search shortcuts')
    fireEvent.input(search, { target: { value: 'shift' } })
    expect([...document.querySelectorAll('[data-component="shortcut-row"]')].map((r) => r.getAttribute('data-command'))).toEqual([
      'command.palette',
    ])
    fireEvent.input(search, { target: { value: 'qqq' } })
    expect(screen.getByText('No shortcuts found')).toBeTruthy()
    expect(screen.getByText('"qqq"')).toBeTruthy()
  })
})
