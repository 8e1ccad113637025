// Leaves the colour the page paints its background with where the desktop host reads it at the next
// start: the window then opens in that colour rather than white until the page's first paint.
import { isDesktop } from '../../weft/invoke'
import { Store } from '../../weft/store'

/** The host reads key `background` of this store file before it opens the window. */
export const WINDOW_LOOK_STORE = 'window-look.dat'

const hex2 = (n: number) =>
  Math.round(Math.min(255, Math.max(0, n)))
    .toString(16)
    .padStart(2, '0')

/** "#rrggbb" for an opaque colour as computed styles give it (rgb(), rgba(), hex); null otherwise. */
export function hexColor(css: string): string | null {
  const text = css.trim().toLowerCase()
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/.exec(text)
  if (hex) {
    const digits = hex[1].length === 3 ? [...hex[1]].map((d) => d + d).join('') : hex[1]
    return `#${digits}`
  }
  const rgb = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)\s*(?:[,/]\s*([\d.]+%?)\s*)?\)$/.exec(text)
  if (!rgb) return null
  const alpha = rgb[4] === undefined ? 1 : rgb[4].endsWith('%') ? parseFloat(rgb[4]) / 100 : parseFloat(rgb[4])
  if (alpha < 1) return null // a see-through background is no colour for the window
  return `#${hex2(+rgb[1])}${hex2(+rgb[2])}${hex2(+rgb[3])}`
}

async function saveToHost(color: string): Promise<void> {
  const store = await Store.load(WINDOW_LOOK_STORE)
  await store.set('background', color)
  await store.save()
}

let remembered: string | null = null

/** Called after the theme is applied; writes only when the colour changed. */
export function rememberWindowBackground(
  doc: Document = document,
  save: (color: string) => Promise<void> = saveToHost,
  desktop: boolean = isDesktop(),
): void {
  if (!desktop) return
  // Until the page's style sheet is in, the theme's tokens name palette colours nothing defines yet
  // and the background reads as see-through, which would leave the colour unkept for good: read it
  // once the page has loaded.
  if (doc.readyState !== 'complete') {
    doc.defaultView?.addEventListener('load', () => rememberWindowBackground(doc, save, desktop), { once: true })
    return
  }
  const color = hexColor(getComputedStyle(doc.documentElement).backgroundColor)
  if (!color || color === remembered) return
  remembered = color
  save(color).catch((error) => {
    remembered = null
    console.warn('[Theme] the window background could not be kept for the next start:', error)
  })
}
