// A failure left unsaid on purpose. Some calls are made with nobody to tell when they fail: an abort
// or cancel whose outcome changes nothing, a best-effort desktop call (focus, theme, clipboard,
// sound), a load whose failure was already reported where it happened. Writing
// `.catch(ignoreFailure)` at such a site says that the silence is the design, so it is not "fixed"
// into a message nobody wants.

/** A rejection handler that drops the failure and leaves undefined in its place. */
export function ignoreFailure(): undefined {
  return undefined
}
