import { cleanup, render } from '@solidjs/testing-library'
import { createSignal } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { initialDirectoryStore } from '../client/types'
import { DataProvider, useData } from './data'
import { useFile } from './file'
import { QUENRA_THEME_NAME, quenraTheme } from './highlight/quenra_theme'
import { usePrompt } from './prompt'
import { useCodeComponent, useDiffComponent, useMarked } from './renderers'
import { useTerminal } from './terminal'

afterEach(cleanup)

describe('hooks outside their provider', () => {
  it.each([
    ['Data', useData],
    ['DiffComponent', useDiffComponent],
    ['CodeComponent', useCodeComponent],
    ['Marked', useMarked],
    ['Prompt', usePrompt],
    ['Terminal', useTerminal],
    ['File', useFile],
  ] as const)('%s throws its named error', (name, hook) => {
    expect(() => render(() => (hook as () => unknown)() as never)).toThrow(`${name} context must be used within a context provider`)
  })
})

describe('Data', () => {
  it('shows a new store and directory without being made again, and passes answers on unchanged', () => {
    const first = initialDirectoryStore()
    const second = initialDirectoryStore()
    const [props, setProps] = createSignal({ data: first, directory: '/a' })
    const respond = vi.fn(() => 'sent')
    let value!: ReturnType<typeof useData>
    const Probe = () => {
      value = useData()
      return null
    }
    render(() => (
      <DataProvider
        data={props().data}
        directory={props().directory}
        onPermissionRespond={respond}
        onQuestionReply={() => {}}
        onQuestionReject={() => {}}
        onNavigateToSession={() => {}}
      >
        <Probe />
      </DataProvider>
    ))
    const held = value
    expect([held.store, held.directory]).toEqual([first, '/a'])
    setProps({ data: second, directory: '/b' })
    expect(held.store).toBe(second)
    expect(held.directory).toBe('/b')
    const input = { sessionID: 's', permissionID: 'p', response: 'always' as const }
    expect(held.respondToPermission(input)).toBe('sent')
    expect(respond).toHaveBeenCalledWith(input)
  })
})

describe('Quenra theme', () => {
  it('colours everything with theme tokens, never a literal colour', () => {
    const colours = [
      ...Object.values(quenraTheme.colors),
      ...quenraTheme.tokenColors.flatMap((rule) => (rule.settings.foreground ? [rule.settings.foreground] : [])),
      ...Object.values(quenraTheme.semanticTokenColors),
    ]
    const literal = colours.filter((c) => c !== 'transparent' && !/^var\(--(?:syntax|text)-[a-z-]+\)$/.test(c))
    expect(literal).toEqual([])
    expect(quenraTheme.name).toBe(QUENRA_THEME_NAME)
    expect(quenraTheme.tokenColors).toHaveLength(42)
  })
})
