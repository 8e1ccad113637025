// The Theme context: the chosen theme and colour scheme, kept in local storage, applied as tokens
// on the document root, with previews for the settings lists. A named theme's definition is loaded
// the first time it is chosen or previewed; until then the start-up script's cached tokens paint.
import { createEffect, onCleanup } from 'solid-js'
import { createStore, produce } from 'solid-js/store'
import { defineContext } from '../../define_context'
import { applyTheme, cacheThemeCss } from './apply_theme'
import { builtInThemeCatalogue, defaultTheme, loadBuiltInTheme, type ThemeEntry } from './builtin_themes'
import { DEFAULT_THEME_ID, readStorage, themeStorageKeys, writeStorage } from './theme_storage'
import type { ColorScheme, ThemeDefinition, ThemeMode } from './theme_types'
import { rememberWindowBackground } from './window_background'

export const builtInThemes: Record<string, ThemeEntry> = Object.fromEntries(builtInThemeCatalogue.map((t) => [t.id, t]))

const DARK_QUERY = '(prefers-color-scheme: dark)'

export function systemMode(): ThemeMode {
  return typeof matchMedia === 'function' && matchMedia(DARK_QUERY).matches ? 'dark' : 'light'
}

export function isColorScheme(value: unknown): value is ColorScheme {
  return value === 'system' || value === 'light' || value === 'dark'
}

function modeFor(scheme: ColorScheme): ThemeMode {
  return scheme === 'system' ? systemMode() : scheme
}

export type ThemeValue = {
  themeId: () => string
  colorScheme: () => ColorScheme
  mode: () => ThemeMode
  /** The themes to choose from, by id; a definition may still be loading. */
  themes: () => Record<string, ThemeEntry>
  /** The chosen theme's definition, once it is at hand. */
  current: () => ThemeDefinition | undefined
  setTheme: (id: string) => void
  setColorScheme: (scheme: ColorScheme) => void
  registerTheme: (theme: ThemeDefinition) => void
  previewTheme: (id: string) => void
  previewColorScheme: (scheme: ColorScheme) => void
  commitPreview: () => void
  cancelPreview: () => void
}

function createTheme(props: { defaultTheme?: string }): ThemeValue {
  const [state, setState] = createStore({
    themes: { ...builtInThemes } as Record<string, ThemeEntry>,
    /** Definitions at hand, by id. */
    loaded: { [defaultTheme.id]: defaultTheme } as Record<string, ThemeDefinition>,
    themeId: props.defaultTheme ?? DEFAULT_THEME_ID,
    colorScheme: 'system' as ColorScheme,
    mode: systemMode(),
    previewThemeId: null as string | null,
    previewScheme: null as ColorScheme | null,
  })

  // Start: follow the system while the scheme is "system", then take the stored choice, all
  // before the first application below so the first paint already shows it.
  if (typeof matchMedia === 'function') {
    const query = matchMedia(DARK_QUERY)
    const onChange = () => {
      if (state.colorScheme === 'system') setState('mode', systemMode())
    }
    query.addEventListener('change', onChange)
    onCleanup(() => query.removeEventListener('change', onChange))
  }
  /** The definition of a theme, loading it the first time; undefined when the id names none. */
  function definition(id: string): Promise<ThemeDefinition | undefined> {
    if (state.loaded[id]) return Promise.resolve(state.loaded[id])
    return loadBuiltInTheme(id).then(
      (theme) => {
        // A theme registered meanwhile under the same id wins.
        if (theme && !state.loaded[id]) setState('loaded', id, theme)
        return state.loaded[id]
      },
      (error) => {
        console.warn(`Theme "${id}" could not be loaded`, error)
        return undefined
      },
    )
  }

  /** Refreshes the start-up script's cache, unless another theme was chosen meanwhile. */
  function cacheChosen(id: string) {
    void definition(id).then((theme) => {
      if (theme && state.themeId === id) cacheThemeCss(theme, id)
    })
  }

  const storedId = readStorage(themeStorageKeys.THEME_ID)
  if (storedId && state.themes[storedId]) setState('themeId', storedId)
  const storedScheme = readStorage(themeStorageKeys.COLOR_SCHEME)
  // A stored value outside the three schemes would end up as a bogus mode on the document; ignore it.
  if (isColorScheme(storedScheme)) {
    setState('colorScheme', storedScheme)
    if (storedScheme !== 'system') setState('mode', storedScheme)
  }
  cacheChosen(state.themeId)

  createEffect(() => {
    // Nothing until the definition is at hand: the start-up script's tokens paint meanwhile.
    const theme = state.loaded[state.themeId]
    if (!theme) return
    applyTheme(theme, state.themeId, state.mode)
    rememberWindowBackground()
  })

  function setTheme(id: string) {
    if (!state.themes[id]) {
      console.warn(`Theme "${id}" not found`)
      return
    }
    setState('themeId', id)
    writeStorage(themeStorageKeys.THEME_ID, id)
    cacheChosen(id)
  }

  function setColorScheme(scheme: ColorScheme) {
    setState(
      produce((s) => {
        s.colorScheme = scheme
        s.mode = modeFor(scheme)
      }),
    )
    writeStorage(themeStorageKeys.COLOR_SCHEME, scheme)
  }

  function applyPreview() {
    const id = state.previewThemeId ?? state.themeId
    const theme = state.loaded[id]
    const mode = state.previewScheme ? modeFor(state.previewScheme) : state.mode
    if (theme) applyTheme(theme, id, mode)
  }

  const value: ThemeValue = {
    themeId: () => state.themeId,
    colorScheme: () => state.colorScheme,
    mode: () => state.mode,
    themes: () => state.themes,
    current: () => state.loaded[state.themeId],
    setTheme,
    setColorScheme,
    registerTheme: (theme) =>
      setState(
        produce((s) => {
          s.themes[theme.id] = { id: theme.id, name: theme.name }
          s.loaded[theme.id] = theme
        }),
      ),
    previewTheme(id) {
      if (!state.themes[id]) return
      setState('previewThemeId', id)
      applyPreview()
      // A theme not loaded yet shows once it arrives, if it is still the one previewed.
      if (!state.loaded[id]) void definition(id).then(() => state.previewThemeId === id && applyPreview())
    },
    previewColorScheme(scheme) {
      setState('previewScheme', scheme)
      applyPreview()
    },
    commitPreview() {
      if (state.previewThemeId) setTheme(state.previewThemeId)
      if (state.previewScheme) setColorScheme(state.previewScheme)
      setState(
        produce((s) => {
          s.previewThemeId = null
          s.previewScheme = null
        }),
      )
    },
    cancelPreview() {
      setState(
        produce((s) => {
          s.previewThemeId = null
          s.previewScheme = null
        }),
      )
      const theme = state.loaded[state.themeId]
      if (theme) applyTheme(theme, state.themeId, state.mode)
    },
  }

  return value
}

const ThemeContext = defineContext({ name: 'Theme', init: createTheme })

export const ThemeProvider = ThemeContext.provider
export const useTheme = ThemeContext.use
