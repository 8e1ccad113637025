// Hands the chosen colour scheme to the desktop window so its frame follows the page.
import { createEffect } from 'solid-js'
import { weftGlobal, type WeftGlobal } from '../../weft/invoke'
import { useTheme } from './theme_context'
import type { ColorScheme } from './theme_types'
import { ignoreFailure } from '../../ignore_failure'

export function windowThemeValue(scheme: ColorScheme): 'light' | 'dark' | null {
  return scheme === 'system' ? null : scheme
}

/** The host may refuse the call by its grants; a refusal or a missing API changes nothing. */
export function sendWindowTheme(scheme: ColorScheme, api: Pick<WeftGlobal, 'window'> | undefined = weftGlobal()): void {
  const handle = api?.window?.getCurrentWindow?.()
  if (!handle?.setTheme) return
  try {
    Promise.resolve(handle.setTheme(windowThemeValue(scheme))).catch(ignoreFailure)
  } catch {
    // a synchronous refusal is ignored the same way
  }
}

export function WindowThemeSync(props: { desktop: boolean }) {
  const theme = useTheme()
  createEffect(() => {
    const scheme = theme.colorScheme()
    if (props.desktop) sendWindowTheme(scheme)
  })
  return null
}
