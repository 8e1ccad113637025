// Which unhandled promise rejections the map owns. Map and drawing libraries reject from deep inside
// their own code (a style that went away, a source removed under a running animation); such a
// failure ends the map, and the view offers to start again. Anything else on the page (a
// settings write, a theme) must reach the page's usual handling, so a rejection counts only when
// its message or its stack names the library, whose code ships in chunks named after it.

function describe(reason: unknown): { message: string; stack: string } {
  if (reason instanceof Error) return { message: reason.message, stack: reason.stack ?? '' }
  if (typeof reason === 'object' && reason !== null) {
    const { message, stack } = reason as { message?: unknown; stack?: unknown }
    if (typeof message === 'string') return { message, stack: typeof stack === 'string' ? stack : '' }
  }
  return { message: String(reason), stack: '' }
}

const MAP_LIBRARY = /maplibre/i
const DRAWING_LIBRARY = /terra/i

/** A rejection raised by the map library. */
export function isMapFailure(reason: unknown): boolean {
  const { message, stack } = describe(reason)
  return MAP_LIBRARY.test(message) || MAP_LIBRARY.test(stack)
}

/** A rejection raised by the map or the drawing library. */
export function isMapOrDrawingFailure(reason: unknown): boolean {
  const { message, stack } = describe(reason)
  return isMapFailure(reason) || DRAWING_LIBRARY.test(message) || DRAWING_LIBRARY.test(stack)
}
