import type { ThemeVariant } from './generate'

/** The schema address every built-in theme names. */
export const THEME_SCHEMA = 'korth://localhost/theme.schema.json'

export type ThemeDefinition = {
  $schema?: string
  name?: string
  id: string
  light: ThemeVariant
  dark: ThemeVariant
}

export type ColorScheme = 'system' | 'light' | 'dark'
export type ThemeMode = 'light' | 'dark'
