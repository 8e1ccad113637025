// The composer's editable element and its normal form: text nodes, one <br> per line break,
// U+200B alone only to hold the caret on an empty line, and non-editable pills for mentions.
// Offsets count UTF-16 code units of the prompt's text: a <br> is 1, a pill its text, U+200B 0.
import { clonePrompt, emptyPrompt, type AgentPart, type FilePart, type PromptPart } from '../prompt_types'

export const ZWSP = '\u200B'
const ZWSP_ALL = /\u200B/g

const isText = (node: Node | null | undefined): node is Text => node?.nodeType === 3
const isBr = (node: Node | null | undefined): node is HTMLBRElement => node?.nodeName === 'BR'

export function isPill(node: Node | null | undefined): node is HTMLSpanElement {
  if (node?.nodeName !== 'SPAN') return false
  const element = node as HTMLElement
  if (element.getAttribute('contenteditable') !== 'false') return false
  const type = element.dataset.type
  return (type === 'file' && element.hasAttribute('data-path')) || (type === 'agent' && element.hasAttribute('data-name'))
}

export function createTextFragment(text: string): DocumentFragment {
  const fragment = document.createDocumentFragment()
  const lines = text.split('\n')
  lines.forEach((line, index) => {
    if (index > 0) fragment.append(document.createElement('br'))
    if (line) fragment.append(document.createTextNode(line))
    else if (lines.length > 1) fragment.append(document.createTextNode(ZWSP))
  })
  return fragment
}

export function createPill(part: FilePart | AgentPart): HTMLSpanElement {
  const pill = document.createElement('span')
  pill.dataset.type = part.type
  if (part.type === 'file') pill.dataset.path = part.path
  else pill.dataset.name = part.name
  pill.setAttribute('contenteditable', 'false')
  pill.style.userSelect = 'text'
  pill.style.cursor = 'default'
  pill.textContent = part.content
  return pill
}

export function nodeLength(node: Node): number {
  if (isBr(node)) return 1
  return (node.textContent ?? '').replace(ZWSP_ALL, '').length
}

export function countTextLength(node: Node): number {
  if (isText(node)) return node.data.replace(ZWSP_ALL, '').length
  if (isBr(node)) return 1
  let total = 0
  for (const child of Array.from(node.childNodes)) total += countTextLength(child)
  return total
}

export function isNormalizedEditor(editor: HTMLElement): boolean {
  const nodes = editor.childNodes
  for (let i = 0; i < nodes.length; i++) {
    const node = nodes[i]
    if (isText(node)) {
      if (!node.data.includes(ZWSP)) continue
      if (node.data !== ZWSP) return false
      if (isBr(nodes[i - 1]) || (i === 0 && isBr(nodes[i + 1]))) continue
      return false
    }
    if (!isBr(node) && !isPill(node)) return false
  }
  return true
}

export function parseEditor(editor: HTMLElement): PromptPart[] {
  const parts: PromptPart[] = []
  let offset = 0
  let buffer = ''
  const flush = () => {
    const content = buffer.replace(/\r\n?/g, '\n').replace(ZWSP_ALL, '')
    buffer = ''
    if (!content) return
    parts.push({ type: 'text', content, start: offset, end: offset + content.length })
    offset += content.length
  }
  const visit = (node: Node) => {
    if (isText(node)) buffer += node.data
    else if (isBr(node)) buffer += '\n'
    else if (isPill(node)) {
      flush()
      const content = node.textContent ?? ''
      const span = { content, start: offset, end: offset + content.length }
      if (node.dataset.type === 'file') parts.push({ type: 'file', path: node.dataset.path ?? '', ...span })
      else parts.push({ type: 'agent', name: node.dataset.name ?? '', ...span })
      offset = span.end
    } else node.childNodes.forEach(visit)
  }
  const nodes = Array.from(editor.childNodes)
  nodes.forEach((node, index) => {
    visit(node)
    // Blocks the webview inserts stand for lines.
    if ((node.nodeName === 'DIV' || node.nodeName === 'P') && index < nodes.length - 1) buffer += '\n'
  })
  flush()
  return parts.length > 0 ? parts : clonePrompt(emptyPrompt)
}

export function renderEditor(editor: HTMLElement, parts: readonly PromptPart[]): void {
  editor.replaceChildren()
  for (const part of parts) {
    if (part.type === 'text') editor.append(createTextFragment(part.content))
    else if (part.type === 'file' || part.type === 'agent') editor.append(createPill(part))
  }
}

/** Where a text offset falls among the editor's top-level nodes, as a DOM position. */
export function positionAt(editor: HTMLElement, offset: number): { node: Node; offset: number } {
  const nodes = Array.from(editor.childNodes)
  let remainder = offset
  for (let i = 0; i < nodes.length; i++) {
    const node = nodes[i]
    const length = nodeLength(node)
    if (remainder <= length) {
      if (isText(node)) return { node, offset: remainder }
      const index = i
      if (remainder === 0) return { node: editor, offset: index }
      const next = nodes[i + 1]
      if (isBr(node) && isText(next)) return { node: next, offset: 0 }
      return { node: editor, offset: index + 1 }
    }
    remainder -= length
  }
  const last = nodes[nodes.length - 1]
  if (isText(last)) return { node: last, offset: last.data.length }
  return { node: editor, offset: nodes.length }
}

export function getCaretPosition(editor: HTMLElement): number {
  const selection = window.getSelection()
  if (!selection || selection.rangeCount === 0) return 0
  const range = selection.getRangeAt(0)
  if (!editor.contains(range.startContainer)) return 0
  const before = document.createRange()
  before.selectNodeContents(editor)
  before.setEnd(range.startContainer, range.startOffset)
  return countTextLength(before.cloneContents())
}

function placeCaret(node: Node, offset: number) {
  const selection = window.getSelection()
  if (!selection) return
  const range = document.createRange()
  range.setStart(node, offset)
  range.collapse(true)
  selection.removeAllRanges()
  selection.addRange(range)
}

export function setCaretPosition(editor: HTMLElement, offset: number): void {
  const at = positionAt(editor, offset)
  placeCaret(at.node, at.offset)
}

/** Whether the selection's start lies in the editor. */
export function selectionInside(editor: HTMLElement): boolean {
  const selection = window.getSelection()
  return !!selection && selection.rangeCount > 0 && editor.contains(selection.getRangeAt(0).startContainer)
}

/**
 * Puts a part at the caret: a mention replaces the "@" word typed before the caret (`atWordLength`
 * code units, 0 for none) and is followed by one space; text goes in with its line breaks.
 */
export function insertPartAtCaret(editor: HTMLElement, part: PromptPart, caret: number, atWordLength: number): boolean {
  const selection = window.getSelection()
  if (!selection || selection.rangeCount === 0) return false
  const range = selection.getRangeAt(0)
  if (part.type === 'file' || part.type === 'agent') {
    const pill = createPill(part)
    const space = document.createTextNode(' ')
    if (atWordLength > 0) {
      const from = positionAt(editor, caret - atWordLength)
      const to = positionAt(editor, caret)
      range.setStart(from.node, from.offset)
      range.setEnd(to.node, to.offset)
    }
    range.deleteContents()
    const fragment = document.createDocumentFragment()
    fragment.append(pill, space)
    range.insertNode(fragment)
    placeCaret(space, 1)
    return true
  }
  if (part.type !== 'text') return false
  const fragment = createTextFragment(part.content)
  const last = fragment.lastChild
  range.deleteContents()
  range.insertNode(fragment)
  if (isText(last)) placeCaret(last, last.data === ZWSP ? 0 : last.data.length)
  else if (last && last.parentNode) placeCaret(last.parentNode, Array.prototype.indexOf.call(last.parentNode.childNodes, last) + 1)
  return true
}

const CARET_MARGIN = 12

/** Scrolls the editor's box so the caret stays 12 px inside its visible part. */
export function scrollCaretIntoView(editor: HTMLElement, box: HTMLElement): void {
  const selection = window.getSelection()
  if (!selection || selection.rangeCount === 0) return
  const range = selection.getRangeAt(0)
  if (!editor.contains(range.startContainer)) return
  const rect = range.getBoundingClientRect()
  if (!rect.height) return
  const boxTop = box.getBoundingClientRect().top
  const top = rect.top - boxTop + box.scrollTop
  const bottom = rect.bottom - boxTop + box.scrollTop
  if (top < box.scrollTop + CARET_MARGIN) box.scrollTop = Math.max(0, top - CARET_MARGIN)
  else if (bottom > box.scrollTop + box.clientHeight - CARET_MARGIN) box.scrollTop = bottom - box.clientHeight + CARET_MARGIN
}
