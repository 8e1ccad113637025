import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { createSignal, Show, type JSX } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { CommandProvider, useCommand, type CommandOption } from './command'
import { DialogProvider, useDialog } from './dialog'

function Register(props: { commands: CommandOption[] }): JSX.Element {
  useCommand().register(() => props.commands)
  return null
}

function setup(extra?: (command: ReturnType<typeof useCommand>, dialog: ReturnType<typeof useDialog>) => void) {
  const [newer, setNewer] = createSignal(true)
  const older = vi.fn()
  const newest = vi.fn()
  let command!: ReturnType<typeof useCommand>
  render(() => (
    <DialogProvider>
      <CommandProvider keybinds={() => ({})}>
        {(() => {
          command = useCommand()
          extra?.(command, useDialog())
          return null
        })()}
        <Register commands={[{ id: 'x.run', title: 'Older run', keybind: 'ctrl+k', onSelect: older }]} />
        <Show when={newer()}>
          <Register commands={[{ id: 'x.run', title: 'Newer run', keybind: 'ctrl+k', onSelect: newest }]} />
        </Show>
      </CommandProvider>
    </DialogProvider>
  ))
  return { command: () => command, older, newest, setNewer }
}

describe('command registry', () => {
  afterEach(cleanup)

  it('runs the newer of two commands with one id until it is disposed, then the older again', () => {
    const { command, older, newest, setNewer } = setup()
    expect(
      command()
        .options()
        .map((o) => o.title),
    ).toEqual(['Newer run'])
    const press = new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true, cancelable: true })
    document.dispatchEvent(press)
    expect(newest).toHaveBeenCalledWith('keybind')
    expect(press.defaultPrevented).toBe(true)
    setNewer(false)
    command().trigger('x.run', 'menu')
    expect(older).toHaveBeenCalledWith('menu')
    expect(command().keybind('x.run')).toBe('Ctrl+K')
    expect(command().keybind('command.palette')).toBe('Ctrl+Shift+P')
  })

  it('fires nothing while suspended, until every suspension is resumed', () => {
    const { command, newest } = setup()
    command().keybinds(false)
    command().keybinds(false)
    command().keybinds(true)
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', ctrlKey: true }))
    expect(newest).not.toHaveBeenCalled()
    command().keybinds(true)
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', ctrlKey: true }))
    expect(newest).toHaveBeenCalledTimes(1)
  })

  it('tells which presses belong to a command or the palette, and none while suspended', () => {
    const { command } = setup()
    const press = (key: string, init: KeyboardEventInit = {}) => new KeyboardEvent('keydown', { key, ...init })
    const bound = () =>
      [press('k', { ctrlKey: true }), press('P', { ctrlKey: true, shiftKey: true }), press('c', { ctrlKey: true }), press('k')].map(
        command().bound,
      )
    expect(bound()).toEqual([true, true, false, false])
    command().keybinds(false)
    expect(bound()).toEqual([false, false, false, false])
  })

  it('opens the palette on its key, runs a chosen row', async () => {
    const { newest } = setup()
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'P', ctrlKey: true, shiftKey: true }))
    expect(await screen.findByText('Commands')).toBeTruthy()
    fireEvent.click(await screen.findByText('Newer run'))
    expect(newest).toHaveBeenCalledWith('palette')
    expect(screen.queryByText('Commands')).toBeNull()
  })

  it('consumes the palette key while a dialog is open without opening the palette', async () => {
    let dialog!: ReturnType<typeof useDialog>
    setup((_, d) => (dialog = d))
    dialog.show(() => <div>other dialog</div>)
    const press = new KeyboardEvent('keydown', { key: 'P', ctrlKey: true, shiftKey: true, cancelable: true })
    document.dispatchEvent(press)
    expect(press.defaultPrevented).toBe(true)
    expect(screen.queryByText('Commands')).toBeNull()
    expect(screen.getByText('other dialog')).toBeTruthy()
  })
})
