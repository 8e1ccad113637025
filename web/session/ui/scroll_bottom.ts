// Where a scroller stands against its bottom, by two measures that answer two questions.
//
// Is the view at its bottom? The page puts it there itself (following a reply, holding a session
// opened at its end), and finds it there again give or take the engine's rounding: the scroll
// position may be a fraction of a pixel while the heights are whole ones.
//
// Is the reader at the bottom? A reader who scrolls back down by hand stops a few pixels short, and
// still means to read the end as it comes. That wider margin decides whether the view goes on
// following the reply, and whether it keeps its bottom when the composer's dock changes height.
// The narrow one cannot serve there: a reader a few pixels short would be left behind. Nor the wide
// one for the page's own scrolls: a view a few pixels short of a growing reply would stay short.

/** Closer than this to the bottom, the view is at it. */
const AT_BOTTOM_PX = 2
/** Closer than this to the bottom, the reader is at it. */
const READER_AT_BOTTOM_PX = 10

/** How far the view is scrolled above its bottom, in pixels. */
export function distanceFromBottom(view: HTMLElement): number {
  return view.scrollHeight - view.clientHeight - view.scrollTop
}

export const atBottom = (view: HTMLElement): boolean => distanceFromBottom(view) < AT_BOTTOM_PX

export const readerAtBottom = (view: HTMLElement): boolean => distanceFromBottom(view) < READER_AT_BOTTOM_PX
