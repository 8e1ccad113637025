// The built-in themes. Seeds, background-base and text-base of the ten named themes (named/) are
// fixed; every other override value there is our own design, reviewed as data. The default theme
// overrides all 250 tokens with the style sheet's own defaults (palette references), so its seeds
// reach nothing. Only the default is part of the start-up script; a named theme loads when it is
// chosen or previewed.
import qn1Overrides from './qn1_overrides.json'
import { THEME_SCHEMA, type ThemeDefinition } from './theme_types'

// The default theme's token values, kept as JSON data: the build hands them to JSON.parse, which
// costs the page's start about 1 MiB less than an object literal of 500 entries. The light ones are
// the style sheet's light defaults; the dark ones equal its dark defaults except for the success
// surfaces and icons, which use the dark apple steps.
const qn1Light: Record<string, string> = qn1Overrides.light
const qn1Dark: Record<string, string> = qn1Overrides.dark

export const defaultTheme: ThemeDefinition = {
  $schema: THEME_SCHEMA,
  name: 'QN-1',
  id: 'qn-1',
  light: {
    seeds: {
      neutral: '#8e8b8b',
      primary: '#dcde8d',
      success: '#12c905',
      warning: '#ffdc17',
      error: '#fc533a',
      info: '#a753ae',
      interactive: '#034cff',
      diffAdd: '#9ff29a',
      diffDelete: '#fc533a',
    },
    overrides: qn1Light,
  },
  dark: {
    seeds: {
      neutral: '#716c6b',
      primary: '#fab283',
      success: '#12c905',
      warning: '#fcd53a',
      error: '#fc533a',
      info: '#edb2f1',
      interactive: '#034cff',
      diffAdd: '#c8ffc4',
      diffDelete: '#fc533a',
    },
    overrides: qn1Dark,
  },
}

export type ThemeEntry = { id: string; name?: string }

/** Every built-in theme in settings order. */
export const builtInThemeCatalogue: readonly ThemeEntry[] = [
  { id: defaultTheme.id, name: defaultTheme.name },
  { id: 'tokyonight', name: 'Tokyonight' },
  { id: 'dracula', name: 'Dracula' },
  { id: 'monokai', name: 'Monokai' },
  { id: 'solarized', name: 'Solarized' },
  { id: 'nord', name: 'Nord' },
  { id: 'catppuccin', name: 'Catppuccin' },
  { id: 'ayu', name: 'Ayu' },
  { id: 'onedarkpro', name: 'One Dark Pro' },
  { id: 'shadesofpurple', name: 'Shades of Purple' },
  { id: 'nightowl', name: 'Night Owl' },
]

const namedThemes: Record<string, () => Promise<{ default: ThemeDefinition }>> = {
  tokyonight: () => import('./named/tokyonight'),
  dracula: () => import('./named/dracula'),
  monokai: () => import('./named/monokai'),
  solarized: () => import('./named/solarized'),
  nord: () => import('./named/nord'),
  catppuccin: () => import('./named/catppuccin'),
  ayu: () => import('./named/ayu'),
  onedarkpro: () => import('./named/onedarkpro'),
  shadesofpurple: () => import('./named/shadesofpurple'),
  nightowl: () => import('./named/nightowl'),
}

/** A built-in theme's definition; undefined for an id that names none. */
export async function loadBuiltInTheme(id: string): Promise<ThemeDefinition | undefined> {
  if (id === defaultTheme.id) return defaultTheme
  const load = Object.hasOwn(namedThemes, id) ? namedThemes[id] : undefined
  return load ? (await load()).default : undefined
}
