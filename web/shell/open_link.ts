// Only web and mail links leave the page for the system: a `file:`, `javascript:` or custom-scheme
// link from a message or a feed must never reach the desktop's opener.
const OPENABLE = new Set(['http:', 'https:', 'mailto:'])

export function isOpenableLink(url: string): boolean {
  try {
    return OPENABLE.has(new URL(url).protocol)
  } catch {
    return false
  }
}

export function guardedOpenLink(open: (url: string) => Promise<void>): (url: string) => void {
  return (url) => {
    if (!isOpenableLink(url)) {
      console.error(`[Platform] Not opening ${url}: only http, https and mailto links are opened`)
      return
    }
    // Nobody waits for a link to open; the host's own refusal is swallowed.
    void open(url).catch(() => {})
  }
}
