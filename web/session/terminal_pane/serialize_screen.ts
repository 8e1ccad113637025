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
  /** Whether the row continues the one above it (a soft wrap); only rows of the screen can be asked. */
  isRowWrapped(row: number): boolean
  // The engine shows only what is on the active screen, so reading the rest takes a few moves that
  // are undone afterwards: switching screens, growing the screen over the scrollback, asking where
  // the saved cursor is.
  write(data: string): void
  resize(cols: number, rows: number): void
  readResponse(): string | null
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

const cursorTo = (x: number, y: number) => `${ESC}${y + 1};${x + 1}H`

/**
 * For each scrollback line, whether it continues on the next line. The engine tells this only for
 * rows of the screen, so the screen is grown over the whole scrollback (with the cursor on its
 * bottom row the engine pulls the history down rather than adding blank rows), asked, and shrunk
 * back, which pushes the same rows into the scrollback again.
 */
function historyWraps(source: ScreenSource, history: number): boolean[] {
  const { cols, rows } = source
  const cursor = source.getCursor()
  source.write(cursorTo(0, rows - 1))
  source.resize(cols, rows + history)
  // Lines the engine could not pull down stay unknown: they are kept as lines of their own.
  const pulled = history - source.getScrollbackLength()
  const wraps = Array.from({ length: history }, (_, offset) => {
    const row = offset - (history - pulled)
    return row >= 0 && source.isRowWrapped(row + 1)
  })
  source.resize(cols, rows)
  source.write(cursorTo(cursor.x, cursor.y))
  return wraps
}

/**
 * Where the normal screen's cursor was saved when the program switched screens (it goes back there
 * when the program leaves), asked of the engine as a cursor position report; the current position
 * when the engine does not answer.
 */
function savedCursor(source: ScreenSource): { x: number; y: number } {
  const current = source.getCursor()
  while (source.readResponse() !== null) {
    // Answers to the program's own questions were sent already; they are not ours.
  }
  source.write('\x1b8\x1b[6n')
  const report = /\x1b\[(\d+);(\d+)R/.exec(source.readResponse() ?? '')
  return report ? { x: Number(report[2]) - 1, y: Number(report[1]) - 1 } : { x: current.x, y: current.y }
}

/** The normal screen with its scrollback, soft wraps kept so the lines reflow on a resize. */
function normalScreen(source: ScreenSource, defaults: Defaults): string {
  const history = source.getScrollbackLength()
  const wraps = history > 0 ? historyWraps(source, history) : []
  source.update()
  const lines: { text: string; continues: boolean }[] = []
  for (let offset = 0; offset < history; offset++) {
    const cells = source.getScrollbackLine(offset) ?? []
    const continues = wraps[offset] === true
    lines.push({ text: lineText(cells, (col) => source.getScrollbackGraphemeString(offset, col), continues, defaults), continues })
  }
  for (let row = 0; row < source.rows; row++) {
    const cells = source.getLine(row) ?? []
    const continues = row + 1 < source.rows && source.isRowWrapped(row + 1)
    lines.push({ text: lineText(cells, (col) => source.getGraphemeString(row, col), continues, defaults), continues })
  }
  // Every screen row is written, blank ones too, so the lines above them scroll into the
  // scrollback exactly as far as they had.
  return lines.map((line, i) => line.text + (i < lines.length - 1 && !line.continues ? '\r\n' : '')).join('')
}

/** The rows of the screen now shown, without the scrollback (the alternate screen has none). */
function shownScreen(source: ScreenSource, defaults: Defaults): string {
  const screen: string[] = []
  for (let row = 0; row < source.rows; row++) {
    screen.push(lineText(source.getLine(row) ?? [], (col) => source.getGraphemeString(row, col), false, defaults))
  }
  return screen.join('\r\n')
}

/**
 * The whole terminal as text. Meant for an emulator that is about to be put away: it shows the same
 * screen afterwards, but the cursor's pending wrap and, behind a full-screen program, the pen may
 * have changed.
 */
export function serializeScreen(source: ScreenSource): string {
  source.update()
  const colors = source.getColors()
  const defaults: Defaults = {
    fg: packed(colors.foreground.r, colors.foreground.g, colors.foreground.b),
    bg: packed(colors.background.r, colors.background.g, colors.background.b),
  }
  const cursor = source.getCursor()
  const hidden = !cursor.visible ? `${ESC}?25l` : ''

  if (!source.isAlternateScreen()) return normalScreen(source, defaults) + cursorTo(cursor.x, cursor.y) + hidden

  // A full-screen program is open. Its screen first, then the normal screen behind it, reached by
  // the switch that leaves both screens as they are (mode 47), and back again.
  const program = shownScreen(source, defaults)
  source.write(`${ESC}?47l`)
  const saved = savedCursor(source)
  const normal = normalScreen(source, defaults)
  source.write(`${ESC}?47h${cursorTo(cursor.x, cursor.y)}`)
  // Restored, the switch saves the normal screen's cursor again, so leaving the program puts it
  // where it was.
  return normal + cursorTo(saved.x, saved.y) + `${ESC}?1049h${ESC}H` + program + cursorTo(cursor.x, cursor.y) + hidden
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
