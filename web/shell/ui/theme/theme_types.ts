import type { ThemeVariant } from './generate'

export type ThemeDefinition = {
  $schema?: string
  name?: string
  id: string
  light: ThemeVariant
  dark: ThemeVariant
}

export type ColorScheme = 'system' | 'light' | 'dark'
export type ThemeMode = 'light' | 'dark'
