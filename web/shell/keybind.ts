// Key-binding texts such as "mod+shift+p": parsing, matching against key presses, display.

export interface KeyCombo {
  key: string
  ctrl: boolean
  meta: boolean
  shift: boolean
  alt: boolean
}

export function isApplePlatform(platform: string = typeof navigator === 'undefined' ? '' : navigator.platform): boolean {
  return /Mac|iPod|iPhone|iPad/.test(platform)
}

const isUnbound = (text: string | undefined): text is undefined | '' | 'none' =>
  text === undefined || text === '' || text.trim().toLowerCase() === 'none'

export function parseKeybind(text: string | undefined, apple = isApplePlatform()): KeyCombo[] {
  if (isUnbound(text)) return []
  return text.split(',').map((alternative) => {
    const combo: KeyCombo = { key: '', ctrl: false, meta: false, shift: false, alt: false }
    // Blanks are trimmed around the whole alternative only, so "ctrl + p" keeps its blanks and never matches.
    for (const part of alternative.trim().toLowerCase().split('+')) {
      switch (part) {
        case 'ctrl':
        case 'control':
          combo.ctrl = true
          break
        case 'meta':
        case 'cmd':
        case 'command':
          combo.meta = true
          break
        case 'alt':
        case 'option':
          combo.alt = true
          break
        case 'shift':
          combo.shift = true
          break
        case 'mod':
          if (apple) combo.meta = true
          else combo.ctrl = true
          break
        default:
          combo.key = part
      }
    }
    return combo
  })
}

type KeyEventLike = Pick<KeyboardEvent, 'key'> & Partial<Pick<KeyboardEvent, 'code' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>>

/** The word a key press names in binding texts (the three keys the syntax cannot write get words). */
export function keyWord(key: string): string {
  if (key === ',') return 'comma'
  if (key === '+') return 'plus'
  if (key === ' ') return 'space'
  return key.toLowerCase()
}

// With Shift held a punctuation or digit key reports its shifted character ("~" for "`", ">" for
// "."), while bindings such as "ctrl+shift+`" name the key itself: its position gives that back.
const UNSHIFTED: Record<string, string> = {
  Backquote: '`',
  Period: '.',
  Comma: 'comma',
  Semicolon: ';',
  Quote: "'",
  Slash: '/',
  Backslash: '\\',
  Minus: '-',
  Equal: '=',
  BracketLeft: '[',
  BracketRight: ']',
}

function unshiftedWord(code: string | undefined): string | undefined {
  if (!code) return undefined
  if (/^Digit\d$/.test(code)) return code.slice(5)
  return Object.prototype.hasOwnProperty.call(UNSHIFTED, code) ? UNSHIFTED[code] : undefined
}

export function matchKeybind(combos: KeyCombo[], event: KeyEventLike): boolean {
  const key = keyWord(event.key ?? '')
  const unshifted = event.shiftKey ? unshiftedWord(event.code) : undefined
  return combos.some(
    (c) =>
      (c.key === key || c.key === unshifted) &&
      c.ctrl === Boolean(event.ctrlKey) &&
      c.meta === Boolean(event.metaKey) &&
      c.shift === Boolean(event.shiftKey) &&
      c.alt === Boolean(event.altKey),
  )
}

export function formatKeybind(text: string | undefined, apple = isApplePlatform()): string {
  const first = parseKeybind(text, apple)[0]
  if (!first) return ''
  const pieces: string[] = []
  if (first.ctrl) pieces.push(apple ? '⌃' : 'Ctrl')
  if (first.alt) pieces.push(apple ? '⌥' : 'Alt')
  if (first.shift) pieces.push(apple ? '⇧' : 'Shift')
  if (first.meta) pieces.push(apple ? '⌘' : 'Meta')
  if (first.key) pieces.push(first.key.length === 1 ? first.key.toUpperCase() : first.key[0].toUpperCase() + first.key.slice(1))
  return pieces.join(apple ? '' : '+')
}
