// Rendered Markdown blocks in the page: each block's HTML is sanitized once and kept, so a block
// that comes again (a message shown again, the finished blocks of a reply that streams in) is copied
// instead of parsed and sanitized again, and a view replaces only the blocks that changed. Large
// texts are inserted a few blocks at a time, so the page never stops for one long task.
import { plainBlocks } from './markdown_budget'
import type { MarkdownBlock } from './markdown_parser'
import { cloneSanitized, sanitizeMarkdown } from './sanitize_markdown'

/** Keeps the entries within a budget of characters, oldest first out; a hit moves to the end. */
class Lru<T> {
  private readonly entries = new Map<string, { value: T; size: number }>()
  private used = 0
  constructor(private readonly budget: number) {}

  get(key: string): T | undefined {
    const entry = this.entries.get(key)
    if (!entry) return undefined
    this.entries.delete(key)
    this.entries.set(key, entry)
    return entry.value
  }

  set(key: string, value: T, size: number): void {
    this.delete(key)
    if (size > this.budget) return
    this.entries.set(key, { value, size })
    this.used += size
    for (const [old, entry] of this.entries) {
      if (this.used <= this.budget) break
      this.entries.delete(old)
      this.used -= entry.size
    }
  }

  delete(key: string): void {
    const entry = this.entries.get(key)
    if (!entry) return
    this.entries.delete(key)
    this.used -= entry.size
  }
}

// Texts already rendered, so that showing one again asks nothing of the parser. A streamed reply's
// intermediate texts are forgotten as soon as a newer one is shown (see `forgetRenderedText`).
const renderedTexts = new Lru<MarkdownBlock[]>(16_000_000)
// Sanitized blocks, copied for each view that shows them.
const sanitizedBlocks = new Lru<DocumentFragment>(4_000_000)

export function renderedText(text: string): MarkdownBlock[] | undefined {
  return renderedTexts.get(text)
}

export function rememberRenderedText(text: string, blocks: MarkdownBlock[]): void {
  renderedTexts.set(text, blocks, text.length + blocks.reduce((sum, block) => sum + block.html.length, 0))
}

export function forgetRenderedText(text: string): void {
  renderedTexts.delete(text)
}

/** The sanitized nodes of a block's HTML; `keep` keeps a copy for the next view that shows it. */
function sanitizedBlock(html: string, keep: boolean): DocumentFragment {
  const kept = sanitizedBlocks.get(html)
  if (kept) return cloneSanitized(kept)
  const fresh = sanitizeMarkdown(html)
  if (keep) sanitizedBlocks.set(html, cloneSanitized(fresh), html.length)
  return fresh
}

/**
 * Runs `task` once the page has drawn what was inserted so far (or after a short wait where the page
 * draws no frames, as when its window is hidden).
 */
function afterNextFrame(task: () => void): void {
  let ran = false
  const run = () => {
    if (ran) return
    ran = true
    task()
  }
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(run)
  setTimeout(run, 100)
}

/**
 * How much one slice may do before the page gets the thread back: script time, and HTML inserted,
 * since the page lays out what a slice inserted before it draws (a 100 KB message laid out at once
 * holds the page for over 100 ms on a busy machine).
 */
export const SLICE_MS = 10
export const SLICE_CHARS = 32_000

/** Whether two elements are the same but for their content. */
function sameElement(a: Element, b: Element): boolean {
  if (a.localName !== b.localName || a.namespaceURI !== b.namespaceURI || a.attributes.length !== b.attributes.length) return false
  for (const attribute of Array.from(b.attributes))
    if (a.getAttributeNS(attribute.namespaceURI, attribute.localName) !== attribute.value) return false
  return true
}

/** Whether `morph` can make the one node into the other without replacing it. */
function alike(target: Node, source: Node): boolean {
  if (target.nodeType !== source.nodeType) return false
  return target.nodeType !== Node.ELEMENT_NODE || sameElement(target as Element, source as Element)
}

/**
 * Makes `target` (shown) equal to `source` (newly sanitized), keeping what they share; false when the
 * two differ at the top, so `target` must be replaced. Children that differ are replaced by the
 * sanitized ones, so nothing unsanitized ever enters.
 */
export function morph(target: Node, source: Node): boolean {
  if (!alike(target, source)) return false
  if (target.nodeType === Node.TEXT_NODE || target.nodeType === Node.COMMENT_NODE) {
    const [was, now] = [(target as CharacterData).data, (source as CharacterData).data]
    if (was === now) return true
    if (now.startsWith(was)) (target as CharacterData).appendData(now.slice(was.length))
    else (target as CharacterData).data = now
    return true
  }
  const kept = Array.from(target.childNodes)
  const given = Array.from(source.childNodes)
  for (let i = 0; i < given.length; i++) {
    if (i >= kept.length) target.appendChild(given[i])
    else if (!morph(kept[i], given[i])) target.replaceChild(given[i], kept[i])
  }
  for (const extra of kept.slice(given.length)) extra.remove()
  return true
}

export interface BlockView {
  /**
   * Shows the blocks, replacing only those whose key changed; a later call supersedes a running one.
   * With `first`, they are the first blocks of a text still being parsed: the blocks after them stay.
   */
  show(blocks: MarkdownBlock[], first?: boolean): void
  /** Shows a text as it is, without Markdown. */
  showText(text: string): void
  /** A node the view put in was replaced by another (a remote image the user asked for). */
  replaced(old: ChildNode, by: ChildNode): void
  dispose(): void
}

export function createBlockView(root: HTMLElement, onError: (error: unknown) => void): BlockView {
  let shown: { key: string; nodes: ChildNode[] }[] = []
  let generation = 0

  const firstNodeFrom = (index: number): ChildNode | null => {
    for (let i = index; i < shown.length; i++) if (shown[i].nodes.length) return shown[i].nodes[0]
    return null
  }

  function put(index: number, block: MarkdownBlock, last: boolean) {
    // The open last block of a streaming reply changes with every update: not worth keeping.
    const fragment = sanitizedBlock(block.html, !last)
    const nodes = Array.from(fragment.childNodes)
    const old = shown[index]
    // A block that grew (the open block of a streaming reply) keeps its nodes and takes only what
    // changed, so the page lays out and draws the new words instead of the whole block again.
    if (old && block.key.startsWith(old.key) && old.nodes.length === nodes.length && nodes.every((node, i) => alike(old.nodes[i], node))) {
      nodes.forEach((node, i) => morph(old.nodes[i], node))
      shown[index] = { key: block.key, nodes: old.nodes }
      return
    }
    root.insertBefore(fragment, old ? firstNodeFrom(index) : null)
    for (const node of old?.nodes ?? []) node.remove()
    shown[index] = { key: block.key, nodes }
  }

  function trim(length: number) {
    for (const extra of shown.splice(length)) for (const node of extra.nodes) node.remove()
  }

  return {
    show(blocks, first = false) {
      const run = ++generation
      let index = 0
      const step = () => {
        if (run !== generation) return
        const started = performance.now()
        let inserted = 0
        for (; index < blocks.length; index++) {
          if (shown[index]?.key === blocks[index].key) continue
          if (inserted > 0 && (inserted > SLICE_CHARS || performance.now() - started > SLICE_MS)) return afterNextFrame(guarded)
          put(index, blocks[index], !first && index === blocks.length - 1)
          inserted += blocks[index].html.length + 1
        }
        if (!first) trim(blocks.length)
      }
      const guarded = () => {
        try {
          step()
        } catch (error) {
          generation++
          onError(error)
        }
      }
      guarded()
    },
    showText(text) {
      // As the rest of a text past the budget is shown: the line breaks kept, a slice at a time.
      this.show(plainBlocks(text))
    },
    replaced(old, by) {
      for (const block of shown) {
        const at = block.nodes.indexOf(old)
        if (at >= 0) block.nodes[at] = by
      }
    },
    dispose() {
      generation++
    },
  }
}
