// Local-storage keys of the theme choice and of the token CSS cached for the start-up script.
export const themeStorageKeys = {
  THEME_ID: 'quenra-theme-id',
  COLOR_SCHEME: 'quenra-color-scheme',
  THEME_CSS_LIGHT: 'quenra-theme-css-light',
  THEME_CSS_DARK: 'quenra-theme-css-dark',
} as const

export const DEFAULT_THEME_ID = 'qn-1'

export function readStorage(key: string): string | null {
  try {
    return localStorage.getItem(key)
  } catch {
    return null
  }
}

/** Cache and choice writes may be refused (quota, privacy mode); the page keeps working without them. */
export function writeStorage(key: string, value: string): void {
  try {
    localStorage.setItem(key, value)
  } catch {
    // nothing to do: the next successful write refreshes the value
  }
}
