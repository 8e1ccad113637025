import { beforeEach, describe, expect, it } from 'vitest'
import type { PromptPart } from '../prompt_types'
import {
  createPill,
  createTextFragment,
  getCaretPosition,
  insertPartAtCaret,
  isNormalizedEditor,
  parseEditor,
  renderEditor,
  setCaretPosition,
  ZWSP,
} from './editor_dom'

let editor: HTMLDivElement
beforeEach(() => {
  document.body.innerHTML = '<div contenteditable="true" id="editor"></div>'
  editor = document.getElementById('editor') as HTMLDivElement
})

/** The editor's top-level nodes: text in quotes (U+200B as "~"), <br> as "br", pills as "@type:text". */
const shape = (root: ParentNode = editor) =>
  Array.from(root.childNodes).map((node) => {
    if (node.nodeType === 3) return JSON.stringify((node as Text).data.replaceAll(ZWSP, '~'))
    if (node.nodeName === 'BR') return 'br'
    const element = node as HTMLElement
    return element.dataset.type ? `@${element.dataset.type}:${element.textContent}` : `<${node.nodeName.toLowerCase()}>`
  })
const file = (path: string, start = 0): PromptPart => ({ type: 'file', path, content: `@${path}`, start, end: start + path.length + 1 })
const agent = (name: string, start = 0): PromptPart => ({ type: 'agent', name, content: `@${name}`, start, end: start + name.length + 1 })
const pillHtml = (path: string) => createPill(file(path) as never).outerHTML

describe('createTextFragment', () => {
  it.each([
    ['', []],
    ['one', ['"one"']],
    ['\n', ['"~"', 'br', '"~"']],
    ['a\n\nb', ['"a"', 'br', '"~"', 'br', '"b"']],
    ['a\n', ['"a"', 'br', '"~"']],
  ])('%j', (text, expected) => {
    expect(shape(createTextFragment(text))).toEqual(expected)
  })
})

describe('isNormalizedEditor', () => {
  it.each([
    ['text, br and a pill', `a<br>b${pillHtml('x.ts')}`, true],
    ['an empty line holding the caret', `a<br>${ZWSP}<br>b`, true],
    ['U+200B first, before a br', `${ZWSP}<br>b`, true],
    ['U+200B mixed with text', `${ZWSP}b<br>`, false],
    ['a lone U+200B after text', `a${ZWSP}`, false],
    ['a block the webview inserted', 'a<div>b</div>', false],
    ['a styled span', 'a<span style="font-weight:bold">b</span>', false],
    ['a span without contenteditable false', '<span data-type="file" data-path="a">@a</span>', false],
  ])('%s: %s', (_name, html, normal) => {
    editor.innerHTML = html
    expect(isNormalizedEditor(editor)).toBe(normal)
  })
})

describe('parseEditor', () => {
  const spans = (parts: PromptPart[]) =>
    parts.map((p) => (p.type === 'image' ? p.id : `${p.type}:${JSON.stringify(p.content)}@${p.start}-${p.end}`))

  it.each([
    ['nothing gives the empty prompt', '', ['text:""@0-0']],
    ['an empty line never reaches the text', `a<br>${ZWSP}<br>b`, ['text:"a\\n\\nb"@0-4']],
    ['blocks and paragraphs stand for lines', '<div>one</div><p>two</p><div>three</div>', ['text:"one\\ntwo\\nthree"@0-13']],
    ['carriage returns become line feeds', 'a\r\nb\rc', ['text:"a\\nb\\nc"@0-5']],
    ['two characters and a pill, then more text', `ab${pillHtml('cd')}ef`, ['text:"ab"@0-2', 'file:"@cd"@2-5', 'text:"ef"@5-7']],
    ['pills inside a block are found too', `<div>x${pillHtml('p')}</div>`, ['text:"x"@0-1', 'file:"@p"@1-3']],
  ])('%s', (_name, html, expected) => {
    editor.innerHTML = html
    expect(spans(parseEditor(editor))).toEqual(expected)
  })

  it('reads back what renderEditor wrote, in normal form', () => {
    const parts: PromptPart[] = [
      { type: 'text', content: 'hi\n\n', start: 0, end: 4 },
      file('src/a.ts', 4),
      { type: 'text', content: ' and ', start: 13, end: 18 },
      agent('build', 18),
    ]
    renderEditor(editor, parts)
    expect(isNormalizedEditor(editor)).toBe(true)
    expect(parseEditor(editor)).toEqual(parts)
    expect(editor.querySelector('[data-type="file"]')!.getAttribute('data-path')).toBe('src/a.ts')
  })
})

describe('caret', () => {
  it('maps every text offset to a DOM position and back', () => {
    renderEditor(editor, [
      { type: 'text', content: 'ab\n\n', start: 0, end: 4 },
      file('c', 4),
      { type: 'text', content: 'd', start: 6, end: 7 },
    ])
    expect(shape()).toEqual(['"ab"', 'br', '"~"', 'br', '"~"', '@file:@c', '"d"'])
    // 5 lies inside the pill "@c" (4..6): the caret goes after it.
    for (const [offset, read] of [
      [0, 0],
      [1, 1],
      [2, 2],
      [3, 3],
      [4, 4],
      [5, 6],
      [6, 6],
      [7, 7],
    ]) {
      setCaretPosition(editor, offset)
      expect(getCaretPosition(editor), `offset ${offset}`).toBe(read)
    }
  })

  it('puts the caret after a <br> at the start of the empty line that follows', () => {
    renderEditor(editor, [{ type: 'text', content: '\n', start: 0, end: 1 }])
    setCaretPosition(editor, 1)
    const range = window.getSelection()!.getRangeAt(0)
    expect([range.startContainer, range.startOffset]).toEqual([editor.childNodes[2], 0])
  })

  it('goes to the end past the last node, and reads 0 outside the editor', () => {
    renderEditor(editor, [file('a')])
    setCaretPosition(editor, 99)
    expect(getCaretPosition(editor)).toBe(2)
    window.getSelection()!.selectAllChildren(document.body.appendChild(document.createElement('p')))
    expect(getCaretPosition(editor)).toBe(0)
  })
})

describe('insertPartAtCaret', () => {
  it('replaces the typed "@" word with the pill and one space, caret after the space', () => {
    editor.innerHTML = 'see @sr'
    setCaretPosition(editor, 7)
    insertPartAtCaret(editor, file('src/a.ts'), 7, 3)
    expect(shape().filter((node) => node !== '""')).toEqual(['"see "', '@file:@src/a.ts', '" "'])
    expect(getCaretPosition(editor)).toBe(4 + 9 + 1)
    expect(isNormalizedEditor(editor)).toBe(true)
  })

  it('inserts a line break as U+200B, br, U+200B in an empty editor with the caret on the second line', () => {
    setCaretPosition(editor, 0)
    insertPartAtCaret(editor, { type: 'text', content: '\n', start: 0, end: 1 }, 0, 0)
    expect(shape()).toEqual(['"~"', 'br', '"~"'])
    expect(getCaretPosition(editor)).toBe(1)
    expect(isNormalizedEditor(editor)).toBe(true)
  })

  it('inserts pasted lines as line breaks, not blocks', () => {
    editor.innerHTML = 'ab'
    setCaretPosition(editor, 1)
    insertPartAtCaret(editor, { type: 'text', content: 'x\ny', start: 0, end: 3 }, 1, 0)
    expect(parseEditor(editor).map((p) => (p as { content: string }).content)).toEqual(['ax\nyb'])
    expect(getCaretPosition(editor)).toBe(4)
  })

  it('does nothing without a selection', () => {
    window.getSelection()!.removeAllRanges()
    expect(insertPartAtCaret(editor, agent('x'), 0, 0)).toBe(false)
    expect(editor.childNodes).toHaveLength(0)
  })
})
