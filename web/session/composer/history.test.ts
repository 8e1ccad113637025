import { describe, expect, it } from 'vitest'
import { emptyPrompt, type PromptPart } from '../prompt_types'
import { addToHistory, arrowStepsHistory, HISTORY_LIMIT, navigateHistory, type HistoryPosition } from './history'
import { promptText, textPrompt } from './prompt_text'

const image: PromptPart = { type: 'image', id: 'img', filename: 'a.png', mime: 'image/png', dataUrl: 'data:image/png;base64,AA' }
// Just over 20 MB once decoded.
const huge: PromptPart = { ...image, id: 'huge', filename: 'huge.png', dataUrl: `data:image/png;base64,${'A'.repeat(28 * 1024 * 1024)}` }
/** Each entry as its text with its images named in brackets. */
const texts = (entries: readonly (readonly PromptPart[])[] | undefined) =>
  entries?.map((entry) => entry.map((part) => (part.type === 'image' ? `[${part.filename}]` : part.content)).join(''))

describe('addToHistory', () => {
  it.each<[string, string[], PromptPart[], string[] | undefined]>([
    ['puts a new prompt first', ['b', 'a'], textPrompt('c'), ['c', 'b', 'a']],
    ['skips the prompt equal to the newest entry', ['a', 'b'], textPrompt('a'), undefined],
    ['compares only the newest entry: A, B, A keeps three', ['b', 'a'], textPrompt('a'), ['a', 'b', 'a']],
    ['skips a blank prompt', ['a'], textPrompt('  \n '), undefined],
    ['keeps a prompt with an image, image included', [], [...textPrompt('look'), image], ['look[a.png]']],
    ['keeps a prompt of an image alone', ['a'], [...textPrompt(''), image], ['[a.png]', 'a']],
    ['leaves out an image larger than an attachment may be', [], [...textPrompt('look'), huge, image], ['look[a.png]']],
    ['skips a prompt of only such an image', ['a'], [...textPrompt(''), huge], undefined],
  ])('%s', (_name, before, prompt, after) => {
    expect(texts(addToHistory(before.map(textPrompt), prompt))).toEqual(after)
  })

  it(`keeps the newest ${HISTORY_LIMIT} entries`, () => {
    const full = Array.from({ length: HISTORY_LIMIT }, (_, i) => textPrompt(`p${HISTORY_LIMIT - 1 - i}`))
    const next = addToHistory(full, textPrompt('new'))!
    expect(next).toHaveLength(HISTORY_LIMIT)
    expect(promptText(next[0])).toBe('new')
    expect(promptText(next[HISTORY_LIMIT - 1])).toBe('p1')
  })

  it('stores copies the caller cannot change afterwards', () => {
    const prompt: PromptPart[] = [
      { type: 'file', path: 'a.ts', content: '@a.ts', start: 0, end: 5, selection: { startLine: 1, endLine: 2, startChar: 0, endChar: 0 } },
    ]
    const next = addToHistory([], prompt)!
    ;(prompt[0] as { selection: { startLine: number } }).selection.startLine = 9
    expect(next[0][0]).toMatchObject({ selection: { startLine: 1 } })
  })
})

describe('navigateHistory', () => {
  const entries = ['newest', 'middle', 'oldest'].map(textPrompt)
  const draft = [...textPrompt('my draft'), image]
  const at = (index: number, saved: PromptPart[] | null = null): HistoryPosition => ({ index, saved })

  it('walks up from the draft to the oldest entry with the caret at the start, and stops there', () => {
    let position = at(-1)
    const seen: string[] = []
    for (;;) {
      const step = navigateHistory('up', entries, position, draft)
      if (!step) break
      expect(step.caret).toBe('start')
      seen.push(promptText(step.prompt))
      position = step.position
    }
    expect(seen).toEqual(['newest', 'middle', 'oldest'])
    expect(position.index).toBe(2)
    expect(position.saved).toEqual(draft)
  })

  it('walks back down to the draft set aside, images included, with the caret at the end', () => {
    const saved = [...textPrompt('my draft'), image]
    const down1 = navigateHistory('down', entries, at(1, saved), textPrompt('middle'))!
    expect([promptText(down1.prompt), down1.caret, down1.position.index]).toEqual(['newest', 'end', 0])
    const down2 = navigateHistory('down', entries, down1.position, down1.prompt)!
    expect(down2.prompt).toEqual(saved)
    expect(down2.position).toEqual({ index: -1, saved: null })
    expect(navigateHistory('down', entries, down2.position, down2.prompt)).toBeUndefined()
  })

  it('comes back to the empty prompt when nothing was set aside, and takes no step without entries', () => {
    expect(navigateHistory('down', entries, at(0), textPrompt('x'))!.prompt).toEqual(emptyPrompt)
    expect(navigateHistory('up', [], at(-1), draft)).toBeUndefined()
  })
})

describe('arrowStepsHistory', () => {
  // [direction, text, caret, navigating, steps]
  it.each<['up' | 'down', string, number, boolean, boolean]>([
    ['up', '', 0, false, true],
    ['down', 'x', 1, false, true],
    ['up', 'one line', 4, false, true],
    ['down', 'one line', 4, false, true],
    ['up', 'line one\nline two', 12, false, false],
    ['up', 'line one\nline two', 0, false, true],
    ['down', 'line one\nline two', 3, false, false],
    ['down', 'line one\nline two', 17, false, true],
    ['up', 'one line', 4, true, false],
    ['up', 'one line', 8, true, true],
    ['down', 'one line', 0, true, true],
    ['down', 'one line', 4, true, false],
    ['up', ' \n ', 2, false, true],
  ])('%s in %j at %i (navigating %s): %s', (direction, text, caret, navigating, steps) => {
    expect(arrowStepsHistory(direction, text, caret, navigating)).toBe(steps)
  })
})
