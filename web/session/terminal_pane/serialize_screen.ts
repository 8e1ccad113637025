// The terminal's screen as text with escape sequences: written into a fresh emulator of the same
// size, it brings back the scrollback and the screen with their colours and styles, the cursor,
// and the alternate screen when a full-screen program had it open. This is the serialize add-on of
// the xterm family rewritten for ghostty-web, whose buffer API gives each cell's resolved colours
// and style flags rather than xterm's attribute words.
import { CellFlags, type GhosttyCell, type ITerminalAddon, type ITerminalCore, type Terminal } from 'ghostty-web'

/** What the serializer reads of the emulator's core (ghostty-web's `GhosttyTerminal` has all of it). */
export interface ScreenSource {
  readonly cols: number
  readonly rows: number
  update(): unknown
  getColors(): { background: Rgb; foreground: Rgb }
  getCursor(): { x: number; y: number; visible: boolean | number }
  isAlternateScreen(): boolean
  getScrollbackLength(): number
  getScrollbackLine(offset: number): GhosttyCell[] | null
  getScrollbackGraphemeString(offset: number, col: number): string
  getLine(row: number): GhosttyCell[] | null
  getGraphemeString(row: number, col: number): string
  isRowWrapped(row: number): boolean
}

interface Rgb {
  r: number
  g: number
  b: number
}

const ESC = '\x1b['
const STYLE_FLAGS: [number, number][] = [
  [CellFlags.BOLD, 1],
  [CellFlags.FAINT, 2],
  [CellFlags.ITALIC, 3],
  [CellFlags.UNDERLINE, 4],
  [CellFlags.BLINK, 5],
  [CellFlags.INVERSE, 7],
  [CellFlags.INVISIBLE, 8],
  [CellFlags.STRIKETHROUGH, 9],
]
// Styles that show on a blank cell, so such a cell is never trimmed from the end of a line.
const VISIBLE_WHEN_BLANK = CellFlags.INVERSE | CellFlags.UNDERLINE | CellFlags.STRIKETHROUGH

const packed = (r: number, g: number, b: number) => (r << 16) | (g << 8) | b

interface Defaults {
  fg: number
  bg: number
}

/** The SGR parameters that set a cell's style from a reset state. */
function styleOf(cell: GhosttyCell, defaults: Defaults): string {
  const parts: (number | string)[] = []
  for (const [flag, code] of STYLE_FLAGS) if (cell.flags & flag) parts.push(code)
  if (packed(cell.fg_r, cell.fg_g, cell.fg_b) !== defaults.fg) parts.push(`38;2;${cell.fg_r};${cell.fg_g};${cell.fg_b}`)
  if (packed(cell.bg_r, cell.bg_g, cell.bg_b) !== defaults.bg) parts.push(`48;2;${cell.bg_r};${cell.bg_g};${cell.bg_b}`)
  return parts.join(';')
}

function isEmpty(cell: GhosttyCell, defaults: Defaults): boolean {
  return cell.codepoint === 0 && (cell.flags & VISIBLE_WHEN_BLANK) === 0 && packed(cell.bg_r, cell.bg_g, cell.bg_b) === defaults.bg
}

const sameBlank = (a: GhosttyCell, b: GhosttyCell) =>
  a.codepoint === 0 &&
  a.width !== 0 &&
  a.flags === b.flags &&
  a.bg_r === b.bg_r &&
  a.bg_g === b.bg_g &&
  a.bg_b === b.bg_b &&
  a.fg_r === b.fg_r &&
  a.fg_g === b.fg_g &&
  a.fg_b === b.fg_b

/**
 * One line of cells. A line that continues on the next (soft-wrapped) keeps its full width, so the
 * emulator wraps it again; other lines end at their last cell that shows anything. Runs of empty
 * cells inside a line are skipped with a cursor move, so they stay empty rather than become spaces.
 */
function lineText(cells: GhosttyCell[], grapheme: (col: number) => string, full: boolean, defaults: Defaults): string {
  let end = cells.length
  if (!full) while (end > 0 && (cells[end - 1].width === 0 || isEmpty(cells[end - 1], defaults))) end--
  let out = ''
  let style = ''
  let skip = 0
  for (let col = 0; col < end; col++) {
    const cell = cells[col]
    // The second half of a wide character: the character before it covers it.
    if (cell.width === 0) continue
    if (isEmpty(cell, defaults) && !full) {
      skip++
      continue
    }
    if (skip > 0) {
      out += `${ESC}${skip}C`
      skip = 0
    }
    const next = styleOf(cell, defaults)
    if (next !== style) {
      out += `${ESC}0${next ? `;${next}` : ''}m`
      style = next
    }
    if (cell.codepoint === 0 && cell.flags === 0) {
      // A blank painted only with a background (an erased line in colour): erased again in that
      // colour, so it stays a blank rather than a space.
      let run = 1
      while (col + run < end && sameBlank(cells[col + run], cell)) run++
      out += `${ESC}${run}X${ESC}${run}C`
      col += run - 1
      continue
    }
    out += cell.codepoint === 0 ? ' ' : cell.grapheme_len > 0 ? grapheme(col) : String.fromCodePoint(cell.codepoint)
  }
  // Reset before the line break: a coloured background must not spill into lines that scroll in.
  if (style) out += `${ESC}0m`
  return out
}

export function serializeScreen(source: ScreenSource): string {
  source.update()
  const colors = source.getColors()
  const defaults: Defaults = {
    fg: packed(colors.foreground.r, colors.foreground.g, colors.foreground.b),
    bg: packed(colors.background.r, colors.background.g, colors.background.b),
  }
  const lines: { text: string; continues: boolean }[] = []

  // While the alternate screen is open ghostty-web shows only it: the normal screen and its
  // scrollback cannot be read until the program leaves, so then only the alternate screen is kept.
  const alternate = source.isAlternateScreen()
  if (!alternate) {
    const history = source.getScrollbackLength()
    for (let offset = 0; offset < history; offset++) {
      const cells = source.getScrollbackLine(offset) ?? []
      lines.push({ text: lineText(cells, (col) => source.getScrollbackGraphemeString(offset, col), false, defaults), continues: false })
    }
  }
  const screen: string[] = []
  for (let row = 0; row < source.rows; row++) {
    const cells = source.getLine(row) ?? []
    const continues = row + 1 < source.rows && source.isRowWrapped(row + 1)
    const text = lineText(cells, (col) => source.getGraphemeString(row, col), continues, defaults)
    if (alternate) screen.push(text)
    else lines.push({ text, continues })
  }

  // Every screen row is written, blank ones too, so the lines above them scroll into the
  // scrollback exactly as far as they had.
  let out = lines.map((line, i) => line.text + (i < lines.length - 1 && !line.continues ? '\r\n' : '')).join('')
  if (alternate) out += `${ESC}?1049h${ESC}H` + screen.join('\r\n')
  const cursor = source.getCursor()
  out += `${ESC}${cursor.y + 1};${cursor.x + 1}H`
  if (!cursor.visible) out += `${ESC}?25l`
  return out
}

/** The serializer as an add-on of the emulator, the way the pane loads it. */
export class SerializeAddon implements ITerminalAddon {
  private terminal?: Terminal

  activate(terminal: ITerminalCore): void {
    this.terminal = terminal as Terminal
  }

  dispose(): void {
    this.terminal = undefined
  }

  /** The whole screen; empty while the emulator is not open. */
  serialize(): string {
    const core = this.terminal?.wasmTerm
    return core ? serializeScreen(core) : ''
  }
}
