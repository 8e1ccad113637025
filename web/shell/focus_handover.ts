// A control that goes away as it is pressed (a tab's open or close button, a panel's close cross, a
// retry that replaces its message) takes the focus with it, and the focus falls to the page's body.
// From there the next key is nobody's in particular (the session page hands typed characters to the
// composer, so a drawing mode's digit pressed on the map just opened lands in the draft as well) and
// Tab starts again at the top of the window. What the control opened, or the part that held it,
// takes the focus instead.

/** Whether the focus has fallen to the page: on the body or nowhere, or on an element that has left the document. */
export function focusHasFallen(): boolean {
  const active = document.activeElement
  return !active || active === document.body || active === document.documentElement || !active.isConnected
}

/**
 * Hands a fallen focus to the element. A focus that is anywhere else stays where it is: the press
 * that removed the control may not have been the one that had it.
 */
export function catchFallenFocus(target: HTMLElement | null | undefined): void {
  if (target?.isConnected && focusHasFallen()) target.focus({ preventScroll: true })
}
