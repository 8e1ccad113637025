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
  const text = serializeScreen(original)
  const restored = ghostty.createTerminal(COLS, ROWS, config)
  restored.write(text)
  return { original: snapshot(original), restored: snapshot(restored), text }
}

describe('serializeScreen', () => {
  it.each([
    ['styles and colours', 'a\x1b[1mb\x1b[0;3;4mc\x1b[0;7md\x1b[0;31me\x1b[38;5;208mf\x1b[38;2;1;2;3;48;2;9;8;7mg\x1b[0m h'],
    ['wide characters and grapheme clusters', '中文x\r\ne\u0301 👍🏽!'],
    ['scrollback, blank lines and gaps inside a line', 'one\r\n\r\nthree\x1b[5Cgap\r\nfour\r\nfive\r\nsix\r\nseven'],
    ['a soft-wrapped line', 'abcdefghijklmnopqrstu\r\nnext'],
    ['a coloured background erased to the line end', '\x1b[44mbar\x1b[K\x1b[0m\r\nplain'],
    ['an underlined blank at the line end', 'x\x1b[4m \x1b[0m'],
    ['a cleared screen with history above it', 'l1\r\nl2\r\nl3\r\nl4\r\nl5\x1b[H\x1b[2J'],
    ['the cursor moved and hidden', 'abc\r\ndef\x1b[1;2H\x1b[?25l'],
    ['an open alternate screen', 'shell\r\n\x1b[?1049h\x1b[Hfull\x1b[2;3H\x1b[32mscreen\x1b[0m'],
  ])('brings back %s', (_name, input) => {
    const { original, restored } = roundTrip(input)
    expect(restored).toEqual(original)
  })

  it('leaves the normal screen once the program closes the alternate one', () => {
    const { text } = roundTrip('before\r\n\x1b[?1049hinside')
    const restored = ghostty.createTerminal(COLS, ROWS, config)
    restored.write(text + '\x1b[?1049l')
    expect(restored.isAlternateScreen()).toBe(false)
  })

  it('names the colours the default colours leave out, so a new theme shows through', () => {
    const { text } = roundTrip('plain\x1b[31mred')
    expect(text).not.toContain('212;212;212')
    expect(text).not.toContain('25;21;21')
    expect(text).toMatch(/38;2;\d+;\d+;\d+mred/)
  })
})
