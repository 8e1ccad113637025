// The page's font faces, built from the font packages' files. Each family is split by script
// (Latin, Latin Extended, Vietnamese) with unicode ranges, so a page only fetches what it shows.

const fontFiles = import.meta.glob(
  [
    '../../../node_modules/@fontsource-variable/inter/files/inter-{latin,latin-ext,vietnamese}-wght-normal.woff2',
    '../../../node_modules/@fontsource/*/files/*-{latin,latin-ext,vietnamese}-{400,500,700}-normal.woff2',
  ],
  { eager: true, query: '?url', import: 'default' },
) as Record<string, string>

const SUBSETS = {
  latin:
    'U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD',
  'latin-ext':
    'U+0100-02BA,U+02BD-02C5,U+02C7-02CC,U+02CE-02D7,U+02DD-02FF,U+0304,U+0308,U+0329,U+1D00-1DBF,U+1E00-1E9F,U+1EF2-1EFF,U+2020,U+20A0-20AB,U+20AD-20C4,U+2113,U+2C60-2C7F,U+A720-A7FF',
  vietnamese:
    'U+0102-0103,U+0110-0111,U+0128-0129,U+0168-0169,U+01A0-01A1,U+01AF-01B0,U+0300-0301,U+0303-0304,U+0308-0309,U+0323,U+0329,U+1EA0-1EF9,U+20AB',
} as const
type Subset = keyof typeof SUBSETS

// The files by their path inside node_modules ("@fontsource/fira-code/files/…"), found with one
// lookup each rather than a search through every file.
const fileByPath = new Map(Object.entries(fontFiles).map(([path, url]) => [path.slice(path.lastIndexOf('node_modules/') + 13), url]))

function fileUrl(pkg: string, subset: Subset, weight: string): string | undefined {
  const name = pkg.split('/').pop()!
  return fileByPath.get(`${pkg}/files/${name}-${subset}-${weight}-normal.woff2`)
}

const interUrl = (subset: Subset) => fileByPath.get(`@fontsource-variable/inter/files/inter-${subset}-wght-normal.woff2`)

export type NerdFontFamily = {
  family: string
  /** The package whose files stand in for the Nerd Font build; none when the family has no package. */
  pkg?: string
  /** Local names tried first (an installed Nerd Font wins), also the whole source when there is no package. */
  local: string[]
}

// The monospace choices of the settings. Where the font exists as a package we ship its plain build;
// Hack and Meslo have none, so they come only from the user's own installation and otherwise fall
// back to the next family of the mono stack.
export const nerdFontFamilies: NerdFontFamily[] = [
  { family: 'JetBrains Mono Nerd Font', pkg: '@fontsource/jetbrains-mono', local: ['JetBrainsMono Nerd Font Mono'] },
  { family: 'Fira Code Nerd Font', pkg: '@fontsource/fira-code', local: ['FiraCode Nerd Font Mono'] },
  { family: 'Cascadia Code Nerd Font', pkg: '@fontsource/cascadia-code', local: ['CaskaydiaCove Nerd Font Mono'] },
  { family: 'Hack Nerd Font', local: ['Hack Nerd Font Mono', 'Hack'] },
  { family: 'Source Code Pro Nerd Font', pkg: '@fontsource/source-code-pro', local: ['SauceCodePro Nerd Font Mono'] },
  { family: 'Inconsolata Nerd Font', pkg: '@fontsource/inconsolata', local: ['Inconsolata Nerd Font Mono'] },
  { family: 'Roboto Mono Nerd Font', pkg: '@fontsource/roboto-mono', local: ['RobotoMono Nerd Font Mono'] },
  { family: 'Ubuntu Mono Nerd Font', pkg: '@fontsource/ubuntu-mono', local: ['UbuntuMono Nerd Font Mono'] },
  { family: 'Intel One Mono Nerd Font', pkg: '@fontsource/intel-one-mono', local: ['IntoneMono Nerd Font Mono'] },
  { family: 'Meslo LGS Nerd Font', local: ['MesloLGS Nerd Font Mono', 'MesloLGS NF'] },
]

const FALLBACK_METRICS = 'size-adjust: 100%; ascent-override: 97%; descent-override: 25%; line-gap-override: 1%;'

function face(family: string, weight: string, src: string, extra = ''): string {
  return `@font-face { font-family: "${family}"; font-style: normal; font-weight: ${weight}; font-display: swap; src: ${src};${extra} }`
}

function packageFaces(family: string, pkg: string, weights: string[], local: string[] = []): string[] {
  const locals = local.map((name) => `local("${name}")`)
  return weights.flatMap((weight) =>
    (Object.keys(SUBSETS) as Subset[]).flatMap((subset) => {
      const url = fileUrl(pkg, subset, weight)
      if (!url) return []
      return [face(family, weight, [...locals, `url("${url}") format("woff2")`].join(', '), ` unicode-range: ${SUBSETS[subset]};`)]
    }),
  )
}

export function fontFaceCss(): string {
  const interFiles = (Object.keys(SUBSETS) as Subset[]).flatMap((subset) => {
    const url = interUrl(subset)
    return url ? [face('Inter', '100 900', `url("${url}") format("woff2-variations")`, ` unicode-range: ${SUBSETS[subset]};`)] : []
  })
  const rules = [
    ...interFiles,
    `@font-face { font-family: "Inter Fallback"; src: local("Arial"); ${FALLBACK_METRICS} }`,
    ...packageFaces('IBM Plex Mono', '@fontsource/ibm-plex-mono', ['400', '500', '700']),
    `@font-face { font-family: "IBM Plex Mono Fallback"; src: local("Courier New"); ${FALLBACK_METRICS} }`,
    ...nerdFontFamilies.flatMap((f) =>
      f.pkg
        ? packageFaces(f.family, f.pkg, ['400', '700'], f.local)
        : ['400', '700'].map((w) => face(f.family, w, f.local.map((n) => `local("${n}")`).join(', '))),
    ),
  ]
  return rules.join('\n')
}

/** The two files every page paints with first: Inter and the regular IBM Plex Mono (Latin). */
export function preloadFontUrls(): string[] {
  return [interUrl('latin'), fileUrl('@fontsource/ibm-plex-mono', 'latin', '400')].filter((u): u is string => !!u)
}
