// Opening and closing a real-estate tab of a session's side panel from a script in the page, as
// the benchmarks time it: the button in the bar opens it, the close button on its tab closes it.

export const openTabScript = (tab: string) => `document.querySelector('[data-open-tab="${tab}"]').click()`

export const closeTabScript = (tab: string) =>
  `document.querySelector('[data-slot="tabs-trigger-wrapper"]:has([id$="-trigger-${tab}"]) [data-slot="tabs-trigger-close-button"] button')?.click()`
