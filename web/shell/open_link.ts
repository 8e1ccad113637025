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

/**
 * Opens a link in the system browser and returns at once. The promise tells a caller that waits
 * (sign-in must show the address when no browser opened) how it went; a caller that does not wait
 * never meets the failure, which is logged.
 */
export function guardedOpenLink(open: (url: string) => Promise<void>): (url: string) => Promise<void> {
  return (url) => {
    const opening = isOpenableLink(url)
      ? open(url).catch((reason: unknown) => {
          throw reason instanceof Error ? reason : new Error(String(reason), { cause: reason })
        })
      : Promise.reject(new Error(`Not opening ${url}: only http, https and mailto links are opened`))
    // Logged here, so that a caller who does not wait neither misses the failure nor leaves it unhandled.
    opening.catch((error: unknown) => console.error(`[Platform] Could not open ${url}:`, error))
    return opening
  }
}
