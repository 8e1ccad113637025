import { createRoot } from 'solid-js'
import { createStore } from 'solid-js/store'
import { afterEach, describe, expect, it } from 'vitest'
import { clonePrompt, emptyPrompt, samePrompt, type PromptPart } from '../prompt_types'
import { getCaretPosition, selectionInside, setCaretPosition } from './editor_dom'
import { createEditorSync } from './editor_sync'
import { textPrompt } from './prompt_text'

let dispose: (() => void) | undefined
afterEach(() => dispose?.())

/** An editor showing `text` with the draft's cursor at `cursor`, and text outside it. */
function mount(text: string, cursor: number) {
  document.body.innerHTML = '<div contenteditable="true" id="editor"></div><p id="elsewhere">header</p>'
  const editor = document.getElementById('editor')!
  const [draft, setDraft] = createStore<{ prompt: PromptPart[]; cursor?: number }>({ prompt: textPrompt(text), cursor })
  const prompt = {
    current: () => draft.prompt,
    cursor: () => draft.cursor,
    dirty: () => !samePrompt(draft.prompt, emptyPrompt),
    set: (parts: readonly PromptPart[], next?: number) =>
      setDraft({ prompt: clonePrompt(parts), ...(next !== undefined ? { cursor: next } : {}) }),
    reset: () => setDraft({ prompt: clonePrompt(emptyPrompt), cursor: 0 }),
  }
  const sync = createRoot((done) => {
    dispose = done
    return createEditorSync({
      prompt,
      editor: () => editor,
      scrollBox: () => editor,
      shellMode: () => false,
      popover: () => {},
      edited: () => {},
    })
  })
  const selectElsewhere = () => window.getSelection()!.collapse(document.getElementById('elsewhere')!.firstChild, 2)
  return { editor, prompt, sync, selectElsewhere }
}

describe('the caret after a write from outside the editor', () => {
  it.each<[string, PromptPart[], number | undefined, string, number]>([
    ['goes to the cursor the write gives', textPrompt('Tìm nhà'), 7, 'Tìm nhà', 7],
    ['stays at the draft cursor when the write keeps it', textPrompt('abcdef'), undefined, 'abcdef', 2],
    ['is kept within a shorter text', textPrompt('x'), undefined, 'x', 1],
  ])('%s', (_name, parts, cursor, shown, caret) => {
    const { editor, prompt } = mount('abc', 2)
    setCaretPosition(editor, 0)
    prompt.set(parts, cursor)
    expect(editor.textContent).toBe(shown)
    expect(getCaretPosition(editor)).toBe(caret)
  })

  it('leaves a selection outside the editor where it is', () => {
    const { editor, prompt, selectElsewhere } = mount('abc', 3)
    selectElsewhere()
    prompt.set(textPrompt('Thêm khách'), 10)
    expect(editor.textContent).toBe('Thêm khách')
    expect(selectionInside(editor)).toBe(false)
  })
})

describe('the caret when the editor takes focus', () => {
  it('goes to the draft cursor when the caret was elsewhere', () => {
    const { editor, sync, selectElsewhere } = mount('abc', 3)
    selectElsewhere()
    sync.onFocus()
    expect(getCaretPosition(editor)).toBe(3)
  })

  it('stays where it is in the editor', () => {
    const { editor, sync } = mount('abc', 3)
    setCaretPosition(editor, 1)
    sync.onFocus()
    expect(getCaretPosition(editor)).toBe(1)
  })
})
