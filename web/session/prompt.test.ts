import { createRoot } from 'solid-js'
import { describe, expect, it, vi } from 'vitest'
import { workspaceStoreFile } from '../client/persisted_store'
import { memoryPlatform } from '../client/test_platform'
import { createPrompt, legacyPromptKey } from './prompt'
import { contextItemKey, emptyPrompt, samePrompt, type PromptPart } from './prompt_types'

const text = (content: string, start = 0): PromptPart => ({ type: 'text', content, start, end: start + content.length })
const file = (path: string, selection?: { startLine: number; endLine: number }): PromptPart => ({
  type: 'file',
  path,
  content: `@${path}`,
  start: 0,
  end: path.length + 1,
  ...(selection ? { selection: { ...selection, startChar: 0, endChar: 0 } } : {}),
})
const agent = (name: string): PromptPart => ({ type: 'agent', name, content: `@${name}`, start: 0, end: name.length + 1 })
const image: PromptPart = { type: 'image', id: 'img-1', filename: 'a.png', mime: 'image/png', dataUrl: 'data:image/png;base64,' }

describe('samePrompt', () => {
  it.each([
    ['empty text at other offsets is still empty', [{ ...text(''), start: 3, end: 3 }], emptyPrompt, true],
    ['only an image is not empty', [image], emptyPrompt, false],
    [
      'file parts with different selections',
      [file('a.ts', { startLine: 1, endLine: 2 })],
      [file('a.ts', { startLine: 1, endLine: 3 })],
      false,
    ],
    ['file parts with and without selection', [file('a.ts', { startLine: 1, endLine: 2 })], [file('a.ts')], false],
    ['file parts differing only in shown text', [file('a.ts')], [{ ...file('a.ts'), content: '@other' }], true],
    ['agent against text', [agent('build')], [text('@build')], false],
    ['different lengths', [text('a')], [text('a'), text('b', 1)], false],
  ])('%s', (_name, a, b, same) => {
    expect(samePrompt(a, b)).toBe(same)
  })

  it('keys a file item by path and lines, "undefined" for a missing selection', () => {
    expect(contextItemKey({ type: 'file', path: 'a.ts' })).toBe('file:a.ts:undefined:undefined')
    expect(contextItemKey({ type: 'file', path: 'a.ts', selection: { startLine: 3, startChar: 0, endLine: 9, endChar: 0 } })).toBe(
      'file:a.ts:3:9',
    )
    expect(contextItemKey({ type: 'review', path: '' })).toBe('review')
  })
})

async function prompt(files: Record<string, Record<string, string>> = {}, sessionID?: string) {
  const platform = memoryPlatform(files)
  const value = createRoot(() => createPrompt('/w', sessionID, platform))
  await vi.waitFor(() => expect(value.ready()).toBe(true))
  return { value, platform }
}

describe('Prompt', () => {
  it('starts empty in a fresh directory', async () => {
    const { value } = await prompt()
    expect(value.current()).toEqual([text('')])
    expect([value.cursor(), value.context.activeTab(), value.context.items(), value.dirty()]).toEqual([undefined, true, [], false])
  })

  it('holds copies, keeps the cursor unless given, and resets to the empty prompt at 0', async () => {
    const { value, platform } = await prompt()
    const parts = [text('look at '), file('src/a.ts', { startLine: 2, endLine: 4 })]
    value.set(parts, 8)
    ;(parts[0] as { content: string }).content = 'changed'
    ;(parts[1] as { selection: { startLine: number } }).selection.startLine = 99
    expect(value.current()[0]).toMatchObject({ content: 'look at ' })
    expect(value.current()[1]).toMatchObject({ selection: { startLine: 2 } })
    value.set([text('more')])
    expect([value.cursor(), value.dirty()]).toEqual([8, true])
    value.reset()
    expect([value.current(), value.cursor(), value.dirty()]).toEqual([[text('')], 0, false])
    const stored = JSON.parse(platform.files[workspaceStoreFile('/w')]['workspace:prompt'])
    expect(stored).toMatchObject({ prompt: [text('')], cursor: 0 })
  })

  it('adds a context item once per key and removes it by key', async () => {
    const { value } = await prompt()
    const range = { startLine: 5, startChar: 0, endLine: 12, endChar: 0 }
    value.context.add({ type: 'file', path: 'a.ts', selection: range })
    value.context.add({ type: 'file', path: 'a.ts', selection: { ...range } })
    value.context.add({ type: 'file', path: 'a.ts' })
    value.context.add({ type: 'file', path: 'a.ts' })
    expect(value.context.items().map((i) => i.key)).toEqual(['file:a.ts:5:12', 'file:a.ts:undefined:undefined'])
    value.context.remove('file:a.ts:5:12')
    expect(value.context.items().map((i) => i.key)).toEqual(['file:a.ts:undefined:undefined'])
    value.context.removeActive()
    expect(value.context.activeTab()).toBe(false)
  })

  it('moves a draft found under the legacy key to the session key', async () => {
    const draft = { prompt: [text('unsent')], cursor: 6, context: { activeTab: false, items: [] } }
    const files = { 'default.dat': { [legacyPromptKey('/w', 's1')]: JSON.stringify(draft) } }
    const { value, platform } = await prompt(files, 's1')
    expect([value.current(), value.cursor(), value.context.activeTab()]).toEqual([[text('unsent')], 6, false])
    expect(platform.files['default.dat']).toEqual({})
    expect(JSON.parse(platform.files[workspaceStoreFile('/w')]['session:s1:prompt']).prompt).toEqual([text('unsent')])
  })
})
