// The composer's editor kept in step with the Prompt context's draft, both ways. Typing writes the
// draft; whatever else writes it (history, suggestions, undo, the real-estate views) is drawn into
// the editor at once. The draft's cursor says where the caret goes whenever the editor did not put
// it there itself: after such an outside write, and when the editor takes focus without a caret.
import { createEffect, untrack } from 'solid-js'
import type { Prompt } from '../prompt'
import { samePrompt, type PromptPart } from '../prompt_types'
import {
  getCaretPosition,
  insertPartAtCaret,
  isNormalizedEditor,
  parseEditor,
  renderEditor,
  scrollCaretIntoView,
  selectionInside,
  setCaretPosition,
  ZWSP,
} from './editor_dom'
import { atWordBeforeCaret, imagesOf, popoverFor, promptText, type PopoverChoice } from './prompt_text'

export interface EditorSyncDeps {
  prompt: Pick<Prompt, 'current' | 'cursor' | 'set' | 'reset' | 'dirty'>
  editor: () => HTMLElement | undefined
  /** The box the editor scrolls in. */
  scrollBox: () => HTMLElement | undefined
  shellMode: () => boolean
  /** Opens the popover the text asks for, or closes it. */
  popover: (choice: PopoverChoice) => void
  /** Called on every edit: an edited history entry becomes an ordinary draft. */
  edited: () => void
}

/** Reads every field the editor shows, so that a draft changed in place (a stored draft loading) is drawn too. */
function trackParts(parts: readonly PromptPart[]) {
  for (const part of parts) {
    void part.type
    if (part.type === 'image') void part.id
    else {
      void part.content
      if (part.type === 'file') void part.path
      if (part.type === 'agent') void part.name
    }
  }
}

export function createEditorSync(deps: EditorSyncDeps) {
  const { prompt } = deps

  /** The draft's cursor, within its text; the end when it has none. */
  const cursorOffset = () => {
    const length = promptText(prompt.current()).length
    return Math.min(Math.max(prompt.cursor() ?? length, 0), length)
  }

  const scrollCaret = () =>
    requestAnimationFrame(() => {
      const editor = deps.editor()
      const box = deps.scrollBox()
      if (editor && box) scrollCaretIntoView(editor, box)
    })

  // Model to editor.
  createEffect(() => {
    const parts = prompt.current()
    trackParts(parts)
    untrack(() => draw(parts))
  })

  function draw(parts: readonly PromptPart[]) {
    const editor = deps.editor()
    if (!editor) return
    const shown = parts.filter((part) => part.type !== 'image')
    // The change came from the editor itself: leave the caret where the webview put it.
    if (isNormalizedEditor(editor) && samePrompt(shown, parseEditor(editor))) return
    const hadCaret = selectionInside(editor)
    renderEditor(editor, shown)
    // Drawing empties the editor, which loses the caret; the draft's cursor tells where it belongs
    // (the editor's own writes set it to the caret). Without the selection the editor is left alone:
    // placing a caret would take the focus from wherever the user is.
    if (hadCaret) setCaretPosition(editor, cursorOffset())
  }

  // Editor to model.
  function handleInput() {
    const editor = deps.editor()
    if (!editor) return
    const parts = parseEditor(editor)
    const attached = imagesOf(prompt.current())
    const caret = getCaretPosition(editor)
    const text = promptText(parts)
    const mentions = parts.some((part) => part.type === 'file' || part.type === 'agent')
    if (text.replaceAll(ZWSP, '').trim() === '' && !mentions && attached.length === 0) {
      deps.popover({ popover: null })
      deps.edited()
      if (prompt.dirty()) prompt.reset()
      scrollCaret()
      return
    }
    deps.popover(deps.shellMode() ? { popover: null } : popoverFor(text, caret))
    deps.edited()
    prompt.set([...parts, ...attached], caret)
    scrollCaret()
  }

  /** Puts a part at the caret: a mention replaces the "@" word before it; text keeps its line breaks. */
  function insertAtCaret(part: PromptPart) {
    const editor = deps.editor()
    if (!editor || !window.getSelection()?.rangeCount) return
    const caret = getCaretPosition(editor)
    const word = part.type === 'file' || part.type === 'agent' ? atWordBeforeCaret(promptText(prompt.current()), caret) : undefined
    if (!insertPartAtCaret(editor, part, caret, word?.length ?? 0)) return
    handleInput()
    deps.popover({ popover: null })
  }

  /**
   * The editor took focus. Focus alone puts the webview's caret at the editor's start; a click puts
   * it where the pointer is only after this, so a caret placed here yields to the click.
   */
  function onFocus() {
    const editor = deps.editor()
    if (editor && !selectionInside(editor)) setCaretPosition(editor, cursorOffset())
  }

  /** On the next frame (after layout): focus the editor with the caret at an offset, or at the text's end. */
  function focusAt(offset: number | 'end', then?: () => void) {
    requestAnimationFrame(() => {
      const editor = deps.editor()
      if (!editor) return
      editor.focus()
      setCaretPosition(editor, offset === 'end' ? promptText(prompt.current()).length : offset)
      then?.()
      const box = deps.scrollBox()
      if (box) scrollCaretIntoView(editor, box)
    })
  }

  return { handleInput, insertAtCaret, onFocus, focusAt, scrollCaret }
}

export type EditorSync = ReturnType<typeof createEditorSync>
