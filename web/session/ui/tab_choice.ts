// Kobalte's tabs select their first trigger by themselves when the chosen value has no trigger yet
// (a tab opened and made active in one step, before its trigger is drawn), and report that as a
// change. Taken as the user's choice it would throw away the tab just opened; only a change made
// while the user presses a pointer or a key on a tab trigger is one.
export interface UserTabChoice {
  /** Put on the tabs' root in the capture phase, so the mark is set before Kobalte reacts. */
  onPress: (event: Event) => void
  onChange: (id: string) => void
}

export function createUserTabChoice(choose: (id: string) => void): UserTabChoice {
  let pressing = false
  return {
    onPress(event) {
      // Other buttons in the bar (open, close, new) change the tabs through the store, not Kobalte.
      if (!(event.target instanceof Element) || !event.target.closest('[role="tab"]')) return
      pressing = true
      setTimeout(() => (pressing = false), 0)
    },
    onChange(id) {
      if (pressing) choose(id)
    },
  }
}
