import { describe, expect, it } from 'vitest'
import type { CommandOption } from '../shell/command_options'
import { keybindSignatures, recordCombination, shortcutConflicts, shortcutEntries, shortcutGroupOf, shortcutRows } from './shortcut_rules'

const press = (key: string, mods: string[] = []) => ({
  key,
  ctrlKey: mods.includes('ctrl'),
  metaKey: mods.includes('meta'),
  altKey: mods.includes('alt'),
  shiftKey: mods.includes('shift'),
})

describe('recorded combination', () => {
  it.each([
    ['Ctrl and "," on Windows', press(',', ['ctrl']), false, 'mod+comma'],
    ['Ctrl+Shift+K on Windows', press('K', ['ctrl', 'shift']), false, 'mod+shift+k'],
    ['Cmd+Ctrl+K on a Mac', press('k', ['meta', 'ctrl']), true, 'mod+ctrl+k'],
    ['Meta+Alt+P on Windows', press('p', ['meta', 'alt']), false, 'meta+alt+p'],
    ['Shift and 1 on a US layout', press('!', ['shift']), false, 'shift+!'],
    ['a bare key', press('K'), false, 'k'],
    ['the space bar and plus', press(' ', ['ctrl']), false, 'mod+space'],
    ['Ctrl+Backspace', press('Backspace', ['ctrl']), false, 'mod+backspace'],
    ['Shift alone', press('Shift', ['shift']), false, undefined],
    ['Ctrl alone', press('Control', ['ctrl']), false, undefined],
  ])('%s', (_name, event, apple, expected) => {
    expect(recordCombination(event, apple)).toBe(expected)
  })
})

describe('signatures', () => {
  it.each([
    ['mod+shift+p', false, ['ctrl+shift+p']],
    ['ctrl+shift+p', false, ['ctrl+shift+p']],
    ['mod+shift+p', true, ['shift+meta+p']],
    ['ctrl+j, alt+k', false, ['ctrl+j', 'alt+k']],
    ['none', false, []],
    ['', false, []],
  ])('%s (Apple: %s)', (text, apple, expected) => {
    expect(keybindSignatures(text, apple)).toEqual(expected)
  })
})

describe('groups', () => {
  it.each([
    ['command.palette', 'general'],
    ['session.new', 'session'],
    ['message.next', 'session'],
    ['permissions.autoaccept', 'session'],
    ['steps.toggle', 'session'],
    ['review.toggle', 'session'],
    ['file.open', 'navigation'],
    ['model.choose', 'modelAndAgent'],
    ['agent.cycle', 'modelAndAgent'],
    ['mcp.toggle', 'modelAndAgent'],
    ['terminal.new', 'terminal'],
    ['prompt.clear', 'prompt'],
    ['settings.open', 'general'],
    ['tabs.listings', 'general'],
  ])('%s', (id, group) => {
    expect(shortcutGroupOf(id)).toBe(group)
  })
})

const options: CommandOption[] = [
  { id: 'settings.open', title: 'Settings', keybind: 'mod+comma' },
  { id: 'session.new', title: 'New session', keybind: 'mod+n' },
  { id: 'terminal.toggle', title: 'Toggle terminal', keybind: 'ctrl+`' },
  { id: 'suggested.fix', title: 'Suggested', keybind: 'mod+f' },
]

describe('entries and conflicts', () => {
  const user = { 'old.command': 'mod+o', 'session.new': 'none' }
  const entries = shortcutEntries('Command palette', options, user)

  it('lists the palette, registered commands without suggestions, then ids bound by the user', () => {
    expect(entries.map((e) => [e.id, e.title, e.group])).toEqual([
      ['command.palette', 'Command palette', 'general'],
      ['settings.open', 'Settings', 'general'],
      ['session.new', 'New session', 'session'],
      ['terminal.toggle', 'Toggle terminal', 'terminal'],
      ['old.command', 'old.command', 'general'],
    ])
  })

  it.each([
    ['the palette on its default', 'mod+shift+p', 'settings.open', ['Command palette']],
    ['a user binding of an unregistered command', 'mod+o', 'settings.open', ['old.command']],
    ['the recording command itself', 'mod+comma', 'settings.open', []],
    ['a binding the user removed ("none")', 'mod+n', 'settings.open', []],
    ['a free combination', 'mod+alt+k', 'settings.open', []],
  ])('%s', (_name, combination, recording, titles) => {
    expect(shortcutConflicts(combination, recording, entries, user, options, false).map((e) => e.title)).toEqual(titles)
  })
})

describe('rows', () => {
  const entries = shortcutEntries('Command palette', options, {})
  const shown = (id: string) => ({ 'command.palette': 'Ctrl+Shift+P', 'settings.open': 'Ctrl+Comma', 'session.new': 'Ctrl+N' })[id] ?? ''
  const compare = (a: string, b: string) => a.localeCompare(b)

  it('sorts each group by title and leaves out empty groups', () => {
    expect(shortcutRows(entries, '   ', shown, compare).map((g) => [g.group, g.entries.map((e) => e.title)])).toEqual([
      ['general', ['Command palette', 'Settings']],
      ['session', ['New session']],
      ['terminal', ['Toggle terminal']],
    ])
  })

  it('searches titles and shown bindings, and finds nothing for text that matches none', () => {
    const found = shortcutRows(entries, 'shift', shown, compare).flatMap((g) => g.entries.map((e) => e.id))
    expect(found).toEqual(['command.palette'])
    expect(shortcutRows(entries, 'zzz', shown, compare)).toEqual([])
  })
})
