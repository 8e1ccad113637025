// Work that can wait until the page has drawn what it just changed, and has a moment to spare.

/** How long the work waits for a moment to spare on a page that never has one. */
export const SPARE_WAIT_MS = 1000

/**
 * Runs `task` once two frames have been drawn and the page is idle (or `SPARE_WAIT_MS` after the
 * frames, whichever comes first); the returned function cancels it if it has not run yet.
 */
export function afterDrawn(task: () => void): () => void {
  let frame: number | undefined
  let idle: number | undefined
  let timer: ReturnType<typeof setTimeout> | undefined
  const spare = () => {
    if (typeof requestIdleCallback === 'function') idle = requestIdleCallback(task, { timeout: SPARE_WAIT_MS })
    else timer = setTimeout(task, 0)
  }
  frame = requestAnimationFrame(() => (frame = requestAnimationFrame(spare)))
  return () => {
    if (frame !== undefined) cancelAnimationFrame(frame)
    if (idle !== undefined) cancelIdleCallback(idle)
    if (timer !== undefined) clearTimeout(timer)
  }
}
