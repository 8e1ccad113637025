import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import * as module from 'ghostty-web'
import { describe, expect, it, vi } from 'vitest'
import { engineFrom, openEmulator } from './ghostty'

const wasm = new WebAssembly.Module(readFileSync(createRequire(import.meta.url).resolve('ghostty-web/ghostty-vt.wasm')))

/** Every character on the screen and in the scrollback of a terminal. */
function everything(term: module.GhosttyTerminal): string {
  term.update()
  const text = (cells: module.GhosttyCell[] | null) =>
    (cells ?? []).map((c) => (c.codepoint ? String.fromCodePoint(c.codepoint) : ' ')).join('')
  const history = Array.from({ length: term.getScrollbackLength() }, (_, offset) => text(term.getScrollbackLine(offset)))
  return [...history, ...Array.from({ length: term.rows }, (_, row) => text(term.getLine(row)))].join('\n')
}

describe('terminal engines', () => {
  it("never show a closed terminal's screen in the next one", async () => {
    // A pager in one tab, closed; a new terminal in the next tab, sized as the pane fits it.
    const first = (await engineFrom(module, wasm)).createTerminal(80, 24)
    first.resize(226, 14)
    first.write('\x1b[?1049h' + Array.from({ length: 13 }, (_, i) => `pager line ${i + 1}`).join('\r\n'))
    first.free()
    const next = (await engineFrom(module, wasm)).createTerminal(80, 24)
    next.resize(226, 14)
    next.write('$ ')
    expect(everything(next)).not.toContain('pager')
    expect(everything(next).trim()).toBe('$')
  })
})

describe('opening an emulator', () => {
  it('takes every document listener it added off again, those the library would leave behind too', () => {
    const leftBehind = vi.fn()
    const kept = vi.fn()
    document.addEventListener('mousedown', kept)
    const container = document.createElement('div')
    // As the library opens: listeners on the document, one of them made on the spot.
    const emulator = {
      open: vi.fn(() => {
        document.addEventListener('mousedown', () => leftBehind())
        document.addEventListener('mouseup', leftBehind, { capture: true })
      }),
    }
    const release = openEmulator(emulator, container)
    expect(emulator.open).toHaveBeenCalledWith(container)
    expect(Object.hasOwn(document, 'addEventListener')).toBe(false)
    release()
    document.dispatchEvent(new MouseEvent('mousedown'))
    document.dispatchEvent(new MouseEvent('mouseup'))
    expect(leftBehind).not.toHaveBeenCalled()
    expect(kept).toHaveBeenCalledTimes(1)
    document.removeEventListener('mousedown', kept)
  })
})
