import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { Ghostty, type GhosttyTerminal } from 'ghostty-web'
import { beforeAll, describe, expect, it } from 'vitest'
import { serializeScreen } from './serialize_screen'

let ghostty: Ghostty
beforeAll(async () => {
  const wasm = readFileSync(createRequire(import.meta.url).resolve('ghostty-web/ghostty-vt.wasm'))
  const { instance } = await WebAssembly.instantiate(wasm, { env: { log: () => {} } })
  ghostty = new Ghostty(instance)
})

const COLS = 12
const ROWS = 4
const config = { scrollbackLimit: 10_000, fgColor: 0xd4d4d4, bgColor: 0x191515 }

function cellsOf(cells: ReturnType<GhosttyTerminal['getLine']>) {
  return (cells ?? []).map((c) => [c.codepoint, c.width, c.fg_r, c.fg_g, c.fg_b, c.bg_r, c.bg_g, c.bg_b, c.flags].join(','))
}

/** Everything a person would see of the terminal, line by line, with colours and styles. */
function snapshot(term: GhosttyTerminal) {
  term.update()
  const history = term.getScrollbackLength()
  const rows = Array.from({ length: ROWS }, (_, row) => ({
    cells: cellsOf(term.getLine(row)),
    text: Array.from({ length: COLS }, (_, col) => term.getGraphemeString(row, col)).join(''),
    wrapped: term.isRowWrapped(row),
  }))
  const { x, y, visible } = term.getCursor()
  return {
    alternate: term.isAlternateScreen(),
    scrollback: Array.from({ length: history }, (_, offset) => cellsOf(term.getScrollbackLine(offset))),
    rows,
    cursor: { x, y, visible },
  }
}

function roundTrip(input: string) {
  const original = ghostty.createTerminal(COLS, ROWS, config)
  original.write(input)
  const before = snapshot(original)
  const text = serializeScreen(original)
  const restored = ghostty.createTerminal(COLS, ROWS, config)
  restored.write(text)
  return { original, restored, before, text }
}

const LESS = 'echo MARKER\r\nMARKER\r\n$ less f\r\n\x1b[?1049h\x1b[H\x1b[2Jpager\x1b[2;1Hpage 2'
const HISTORY = Array.from({ length: 9 }, (_, i) => `line ${i}`).join('\r\n') + '\r\n'
const WRAPPED = 'abcdefghijklmnopqrstuvwxyz0123456789\r\nexact width!\r\nshort\r\n'

describe('serializeScreen', () => {
  it.each([
    ['styles and colours', 'a\x1b[1mb\x1b[0;3;4mc\x1b[0;7md\x1b[0;31me\x1b[38;5;208mf\x1b[38;2;1;2;3;48;2;9;8;7mg\x1b[0m h'],
    ['wide characters and grapheme clusters', '中文x\r\ne\u0301 👍🏽!'],
    ['scrollback, blank lines and gaps inside a line', 'one\r\n\r\nthree\x1b[5Cgap\r\nfour\r\nfive\r\nsix\r\nseven'],
    ['a soft-wrapped line', 'abcdefghijklmnopqrstu\r\nnext'],
    ['soft-wrapped lines in the scrollback', WRAPPED + HISTORY],
    ['a coloured background erased to the line end', '\x1b[44mbar\x1b[K\x1b[0m\r\nplain'],
    ['an underlined blank at the line end', 'x\x1b[4m \x1b[0m'],
    ['a cleared screen with history above it', 'l1\r\nl2\r\nl3\r\nl4\r\nl5\x1b[H\x1b[2J'],
    ['the cursor moved and hidden', 'abc\r\ndef\x1b[1;2H\x1b[?25l'],
    ['an open alternate screen', 'shell\r\n\x1b[?1049h\x1b[Hfull\x1b[2;3H\x1b[32mscreen\x1b[0m'],
    ['a pager over a screen with history', HISTORY + LESS],
  ])('brings back %s, and leaves the terminal as it was', (_name, input) => {
    const { original, restored, before } = roundTrip(input)
    expect(snapshot(original)).toEqual(before)
    expect(snapshot(restored)).toEqual(before)
  })

  // What happens next on a restored terminal must match what would have happened on the original.
  it.each<[string, string, (term: GhosttyTerminal) => void]>([
    ['the pager closes: the earlier output comes back, cursor on the line after the command', LESS, (t) => t.write('\x1b[?1049l$ ')],
    ['the pager closes over a screen with history', HISTORY + WRAPPED + LESS, (t) => t.write('\x1b[?1049l$ ')],
    ['a program without a saved cursor leaves its screen', 'shell\r\n\x1b[?47hfull', (t) => t.write('\x1b[?47l!')],
    ['wrapped history lines reflow when the terminal widens', WRAPPED + HISTORY, (t) => t.resize(COLS + 7, ROWS)],
    ['wrapped history lines reflow when the terminal narrows', WRAPPED + HISTORY, (t) => t.resize(COLS - 5, ROWS)],
    ['more output scrolls the screen on', WRAPPED + HISTORY, (t) => t.write('\r\nmore\r\nand more')],
  ])('%s', (_name, input, next) => {
    const { original, restored } = roundTrip(input)
    next(original)
    next(restored)
    expect(snapshot(restored)).toEqual(snapshot(original))
  })

  it('leaves the normal screen once the program closes the alternate one, its earlier output back', () => {
    const { text } = roundTrip(LESS)
    const restored = ghostty.createTerminal(COLS, ROWS, config)
    restored.write(text + '\x1b[?1049l')
    expect(restored.isAlternateScreen()).toBe(false)
    expect(snapshot(restored).rows.map((row) => row.text.replace(/\0/g, ' ').trimEnd())).toEqual(['echo MARKER', 'MARKER', '$ less f', ''])
  })

  it('names the colours the default colours leave out, so a new theme shows through', () => {
    const { text } = roundTrip('plain\x1b[31mred')
    expect(text).not.toContain('212;212;212')
    expect(text).not.toContain('25;21;21')
    expect(text).toMatch(/38;2;\d+;\d+;\d+mred/)
  })
})
