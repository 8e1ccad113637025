/// <reference types="node" />
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render } from '@solidjs/testing-library'
import { builtInThemeCatalogue, loadBuiltInTheme } from './builtin_themes'
import { ThemeProvider, useTheme, type ThemeValue } from './theme_context'
import { themeCss } from './apply_theme'
import { generateThemeTokens } from './generate'
import { tokenNames } from './token_rules'
import { resolveColor, resolveTokenColors } from './resolve_color'
import { sendWindowTheme } from './window_theme_sync'

import { readFileSync } from 'node:fs'
import { join } from 'node:path'

// Tests run from web/.
const staticFile = (name: string) => readFileSync(join(process.cwd(), 'static', name), 'utf8')

let systemDark = false
const listeners = new Set<() => void>()
beforeEach(() => {
  localStorage.clear()
  document.head.innerHTML = ''
  document.documentElement.removeAttribute('data-theme')
  document.documentElement.removeAttribute('data-color-scheme')
  systemDark = false
  vi.stubGlobal('matchMedia', (query: string) => ({
    get matches() {
      return query.includes('dark') && systemDark
    },
    addEventListener: (_: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
  }))
})
afterEach(() => {
  cleanup()
  listeners.clear()
  vi.unstubAllGlobals()
})

function mountTheme(): ThemeValue {
  let theme!: ThemeValue
  render(() => (
    <ThemeProvider>
      {(() => {
        theme = useTheme()
        return null
      })()}
    </ThemeProvider>
  ))
  return theme
}

const builtInThemeList = await Promise.all(builtInThemeCatalogue.map(async (t) => (await loadBuiltInTheme(t.id))!))
const root = () => document.documentElement
const themeText = () => document.getElementById('qn-theme')?.textContent ?? ''
const dracula = builtInThemeList.find((t) => t.id === 'dracula')!

describe('built-in themes', () => {
  it('lists the eleven themes in settings order with their fixed overrides', () => {
    expect(builtInThemeList.map((t) => t.id)).toEqual([
      'qn-1',
      'tokyonight',
      'dracula',
      'monokai',
      'solarized',
      'nord',
      'catppuccin',
      'ayu',
      'onedarkpro',
      'shadesofpurple',
      'nightowl',
    ])
    expect(builtInThemeList.map((t) => ({ id: t.id, name: t.name }))).toEqual(builtInThemeCatalogue)
    const qn1 = builtInThemeList[0]
    expect(Object.keys(qn1.light.overrides!)).toEqual(tokenNames)
    expect(Object.keys(qn1.dark.overrides!)).toEqual(tokenNames)
    for (const theme of builtInThemeList.slice(1)) {
      for (const mode of ['light', 'dark'] as const) {
        const overrides = theme[mode].overrides!
        const count = theme.id === 'tokyonight' && mode === 'dark' ? 72 : 48
        expect(Object.keys(overrides), `${theme.id} ${mode}`).toHaveLength(count)
        for (const value of Object.values(overrides)) expect(value).toMatch(/^#[0-9a-f]{6}([0-9a-f]{2})?$/)
      }
    }
    expect(dracula.dark.overrides!['background-base']).toBe('#14151f')
    expect(dracula.light.overrides!['text-base']).toBe('#1f1f2f')
  })

  it('keeps the default theme equal to the style sheet defaults, apart from the dark success colours', () => {
    const css = staticFile('theme_tokens.css')
    const [lightBlock, darkBlock] = css.split('@media (prefers-color-scheme: dark)')
    const declared = (block: string) =>
      Object.fromEntries([...block.matchAll(/^\s+--([\w-]+): (.+);$/gm)].map((m) => [m[1], m[2]]).filter(([n]) => tokenNames.includes(n)))
    const qn1 = builtInThemeList[0]
    expect(declared(lightBlock)).toEqual(qn1.light.overrides)
    const dark = declared(darkBlock)
    const differing = tokenNames.filter((n) => dark[n] !== qn1.dark.overrides![n])
    expect(differing).toEqual([
      'surface-success-base',
      'surface-success-weak',
      'surface-success-strong',
      'icon-success-base',
      'icon-success-hover',
    ])
    expect(dark['surface-success-base']).toBe('var(--apple-light-3)')
    expect(qn1.dark.overrides!['icon-success-hover']).toBe('var(--apple-dark-10)')
  })
})

describe('style sheet', () => {
  it('makes every colour token a Tailwind colour of the same name', () => {
    const mapped = [...staticFile('tailwind_colors.css').matchAll(/--color-([\w-]+): var\(--([\w-]+)\);/g)]
    expect(mapped.map((m) => m[1])).toEqual(tokenNames)
    expect(mapped.every((m) => m[1] === m[2])).toBe(true)
  })

  it('declares the cascade layers in order before anything else', () => {
    expect(staticFile('style.css')).toMatch(/^[^@]*@layer properties, theme, base, components, utilities;/)
  })
})

describe('ThemeProvider', () => {
  it('applies the default theme in the system mode on a first start and caches nothing', () => {
    systemDark = true
    const theme = mountTheme()
    expect(theme.themeId()).toBe('qn-1')
    expect(theme.mode()).toBe('dark')
    expect(root().dataset.theme).toBe('qn-1')
    expect(root().dataset.colorScheme).toBe('dark')
    expect(themeText()).toContain('color-scheme: dark;')
    expect(themeText()).toContain('--text-mix-blend-mode: plus-lighter;')
    expect(themeText()).toContain('--background-base: var(--smoke-dark-1);')
    expect(localStorage.length).toBe(0)
  })

  it('stores a chosen theme with both caches and replaces the start-up style', async () => {
    const preload = document.createElement('style')
    preload.id = 'qn-theme-preload'
    document.head.append(preload)
    const theme = mountTheme()
    expect(document.getElementById('qn-theme-preload')).toBeNull()
    theme.setTheme('dracula')
    expect(localStorage.getItem('quenra-theme-id')).toBe('dracula')
    await vi.waitFor(() => expect(localStorage.getItem('quenra-theme-css-light')).toBe(themeCss(dracula, 'light')))
    expect(localStorage.getItem('quenra-theme-css-dark')).toBe(themeCss(dracula, 'dark'))
    expect(themeText()).toContain(`--background-base: ${dracula.light.overrides!['background-base']};`)
    expect(document.querySelectorAll('#qn-theme')).toHaveLength(1)
  })

  it('keeps the cache of the last theme chosen while an earlier choice is still loading', async () => {
    const theme = mountTheme()
    const nord = builtInThemeList.find((t) => t.id === 'nord')!
    // Nord at hand already (previewed before), Dracula still to load when both are chosen in turn.
    theme.previewTheme('nord')
    await vi.waitFor(() => expect(root().dataset.theme).toBe('nord'))
    theme.cancelPreview()
    theme.setTheme('dracula')
    theme.setTheme('nord')
    await new Promise((resolve) => setTimeout(resolve, 50))
    expect(localStorage.getItem('quenra-theme-id')).toBe('nord')
    expect(localStorage.getItem('quenra-theme-css-light')).toBe(themeCss(nord, 'light'))
    expect(localStorage.getItem('quenra-theme-css-dark')).toBe(themeCss(nord, 'dark'))
    expect(root().dataset.theme).toBe('nord')
  })

  it('warns about an unknown theme and changes nothing', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const theme = mountTheme()
    theme.setTheme('nope')
    expect(warn).toHaveBeenCalledWith('Theme "nope" not found')
    expect(theme.themeId()).toBe('qn-1')
    expect(localStorage.getItem('quenra-theme-id')).toBeNull()
  })

  it.each([
    ['nord', 'dark', 'nord', 'dark', 'dark'],
    ['gone', 'light', 'qn-1', 'light', 'light'],
    ['nord', 'purple', 'nord', 'system', 'light'],
  ])('starts from stored %s / %s', async (id, scheme, themeId, colorScheme, mode) => {
    localStorage.setItem('quenra-theme-id', id)
    localStorage.setItem('quenra-color-scheme', scheme)
    const theme = mountTheme()
    expect([theme.themeId(), theme.colorScheme(), theme.mode()]).toEqual([themeId, colorScheme, mode])
    await vi.waitFor(() => expect([root().dataset.theme, root().dataset.colorScheme]).toEqual([themeId, mode]))
  })

  it('follows the system only while the scheme is system', () => {
    const theme = mountTheme()
    systemDark = true
    listeners.forEach((fn) => fn())
    expect(theme.mode()).toBe('dark')
    theme.setColorScheme('light')
    expect(localStorage.getItem('quenra-color-scheme')).toBe('light')
    systemDark = false
    listeners.forEach((fn) => fn())
    systemDark = true
    listeners.forEach((fn) => fn())
    expect(theme.mode()).toBe('light')
  })

  it('previews without choosing, restores on cancel and stores on commit', async () => {
    const theme = mountTheme()
    theme.previewTheme('nord')
    theme.previewColorScheme('dark')
    await vi.waitFor(() => expect(root().dataset.theme).toBe('nord'))
    expect(root().dataset.colorScheme).toBe('dark')
    expect(theme.themeId()).toBe('qn-1')
    theme.previewTheme('missing')
    expect(root().dataset.theme).toBe('nord')
    theme.cancelPreview()
    expect([root().dataset.theme, root().dataset.colorScheme]).toEqual(['qn-1', 'light'])
    theme.previewTheme('ayu')
    theme.commitPreview()
    expect(theme.themeId()).toBe('ayu')
    expect(localStorage.getItem('quenra-theme-id')).toBe('ayu')
  })

  it('re-applies a registered theme that replaces the chosen one', () => {
    const theme = mountTheme()
    theme.setTheme('nord')
    theme.registerTheme({ ...builtInThemeList[5], light: { ...builtInThemeList[5].light, overrides: { 'background-base': '#123456' } } })
    expect(themeText()).toContain('--background-base: #123456;')
  })
})

describe('start-up script', () => {
  const script = () => {
    const html = staticFile('index.html')
    const match = /<script id="qn-theme-preload-script">([\s\S]*?)<\/script>/.exec(html)!
    expect(html.indexOf('qn-theme-preload-script')).toBeLessThan(html.indexOf('type="module"'))
    return () => new Function(match[1])()
  }

  it('does nothing without a stored theme', () => {
    script()()
    expect(root().dataset.theme).toBeUndefined()
    expect(document.getElementById('qn-theme-preload')).toBeNull()
  })

  it.each([
    ['light', false, 'light', 'quenra-theme-css-light', 'multiply'],
    ['system', true, 'dark', 'quenra-theme-css-dark', 'plus-lighter'],
    ['bogus', false, 'light', 'quenra-theme-css-light', 'multiply'],
  ])('paints the cached tokens for scheme %s', (scheme, dark, mode, key, blend) => {
    systemDark = dark
    localStorage.setItem('quenra-theme-id', 'dracula')
    localStorage.setItem('quenra-color-scheme', scheme)
    localStorage.setItem(key, '--background-base: #101010;')
    script()()
    expect(root().dataset.theme).toBe('dracula')
    expect(root().dataset.colorScheme).toBe(mode)
    expect(document.getElementById('qn-theme-preload')!.textContent).toBe(
      `:root{color-scheme:${mode};--text-mix-blend-mode:${blend};--background-base: #101010;}`,
    )
  })

  // The style sheet paints the system's mode; the window's own colour shows until the theme arrives.
  it.each([
    [null, 'dark', false],
    ['qn-1', 'dark', false],
    ['qn-1', 'light', true],
    ['dracula', 'dark', false], // no cached tokens
  ])('lets the window show through for theme %s in scheme %s on the other mode', (id, scheme, dark) => {
    systemDark = dark
    if (id) localStorage.setItem('quenra-theme-id', id)
    localStorage.setItem('quenra-color-scheme', scheme)
    script()()
    expect(document.getElementById('qn-theme-preload')!.textContent).toBe(':root{background-color:transparent!important}')
  })

  it('leaves the default theme to the style sheet', () => {
    localStorage.setItem('quenra-theme-id', 'qn-1')
    localStorage.setItem('quenra-theme-css-light', '--background-base: #101010;')
    script()()
    expect(root().dataset.theme).toBe('qn-1')
    expect(document.getElementById('qn-theme-preload')).toBeNull()
  })
})

describe('resolving token colours', () => {
  const palette: Record<string, string> = { '--smoke-dark-1': '#131010', '--alias': 'var(--smoke-dark-1)' }
  const read = (name: string) => palette[name] ?? ''
  it.each([
    ['#abcdef', '#abcdef'],
    ['var(--smoke-dark-1)', '#131010'],
    ['var(--alias)', '#131010'],
    ['var(--missing, #ff0000)', '#ff0000'],
    ['var(--missing)', undefined],
  ])('%s resolves to %s', (value, expected) => expect(resolveColor(value, read)).toBe(expected))

  it('resolves the default theme through its own tokens before the document', () => {
    const tokens = generateThemeTokens(builtInThemeList[0].dark, true)
    const resolved = resolveTokenColors(tokens, (name) => (name.startsWith('--smoke') ? '#222222' : ''))
    expect(resolved['background-base']).toBe('#222222')
    expect(resolved['syntax-comment']).toBe('#222222')
    expect(resolved['syntax-string']).toBe('#00ceb9')
  })
})

describe('window theme', () => {
  it.each([
    ['system', null],
    ['dark', 'dark'],
    ['light', 'light'],
  ] as const)('sends %s as %s and swallows a refusal', async (scheme, sent) => {
    const setTheme = vi.fn().mockRejectedValue('Command set_theme not allowed by ACL')
    sendWindowTheme(scheme, { window: { getCurrentWindow: () => ({ setTheme }) } })
    expect(setTheme).toHaveBeenCalledWith(sent)
    sendWindowTheme(scheme, undefined)
    sendWindowTheme(scheme, { window: {} })
    await Promise.resolve()
  })
})
