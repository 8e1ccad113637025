// The style layer handed to the diff viewer: its colours derived from the highlighter theme's
// background, foreground and change colours (each replaceable through an "-override" property),
// and its separators and expand buttons fitted to the page's 24 px lines.

const mix = (first: string, share: string, second: string) => `color-mix(in lab, ${first} ${share}, ${second})`
const lightDark = (light: string, dark: string) => `light-dark(${light}, ${dark})`
const derived = (name: string, override: string | undefined, light: string, dark: string) =>
  `  ${name}: ${override ? `var(${override}, ${lightDark(light, dark)})` : lightDark(light, dark)};`

const BG = 'var(--diffs-bg)'
const FG = 'var(--diffs-fg)'
const MIXER = 'var(--diffs-mixer)'
const DELETION = 'var(--diffs-deletion-base)'
const ADDITION = 'var(--diffs-addition-base)'
const SELECTION = 'var(--diffs-selection-base)'

function changeBase(kind: 'deletion' | 'addition' | 'modified', fallback: string) {
  const tone = (mode: 'light' | 'dark') => `var(--diffs-${mode}-${kind}-color, var(--diffs-${kind}-color, ${fallback}))`
  return derived(`--diffs-${kind}-base`, `--diffs-${kind}-color-override`, tone('light'), tone('dark'))
}

const colours = [
  derived('--diffs-bg-buffer', '--diffs-bg-buffer-override', mix(BG, '92%', MIXER), mix(BG, '92%', MIXER)),
  derived('--diffs-bg-hover', '--diffs-bg-hover-override', mix(BG, '97%', MIXER), mix(BG, '91%', MIXER)),
  derived('--diffs-bg-context', '--diffs-bg-context-override', mix(BG, '98.5%', MIXER), mix(BG, '92.5%', MIXER)),
  derived('--diffs-bg-separator', '--diffs-bg-separator-override', mix(BG, '96%', MIXER), mix(BG, '85%', MIXER)),
  derived('--diffs-fg-number', '--diffs-fg-number-override', mix(FG, '65%', BG), mix(FG, '65%', BG)),
  changeBase('deletion', 'rgb(255, 0, 0)'),
  changeBase('addition', 'rgb(0, 255, 0)'),
  changeBase('modified', 'rgb(0, 0, 255)'),
  derived('--diffs-bg-deletion', '--diffs-bg-deletion-override', mix(BG, '98%', DELETION), mix(BG, '92%', DELETION)),
  derived('--diffs-bg-deletion-number', '--diffs-bg-deletion-number-override', mix(BG, '91%', DELETION), mix(BG, '85%', DELETION)),
  derived('--diffs-bg-deletion-hover', '--diffs-bg-deletion-hover-override', mix(BG, '80%', DELETION), mix(BG, '75%', DELETION)),
  derived(
    '--diffs-bg-deletion-emphasis',
    '--diffs-bg-deletion-emphasis-override',
    `rgb(from ${DELETION} r g b / 0.7)`,
    `rgb(from ${DELETION} r g b / 0.1)`,
  ),
  derived('--diffs-bg-addition', '--diffs-bg-addition-override', mix(BG, '98%', ADDITION), mix(BG, '92%', ADDITION)),
  derived('--diffs-bg-addition-number', '--diffs-bg-addition-number-override', mix(BG, '91%', ADDITION), mix(BG, '85%', ADDITION)),
  derived('--diffs-bg-addition-hover', '--diffs-bg-addition-hover-override', mix(BG, '80%', ADDITION), mix(BG, '70%', ADDITION)),
  derived(
    '--diffs-bg-addition-emphasis',
    '--diffs-bg-addition-emphasis-override',
    `rgb(from ${ADDITION} r g b / 0.07)`,
    `rgb(from ${ADDITION} r g b / 0.1)`,
  ),
  '  --diffs-selection-base: var(--diffs-modified-base);',
  derived('--diffs-selection-number-fg', undefined, mix(SELECTION, '65%', MIXER), mix(SELECTION, '75%', MIXER)),
  derived('--diffs-bg-selection', '--diffs-bg-selection-override', mix(BG, '82%', SELECTION), mix(BG, '75%', SELECTION)),
  derived('--diffs-bg-selection-number', '--diffs-bg-selection-number-override', mix(BG, '75%', SELECTION), mix(BG, '60%', SELECTION)),
]

const layout = `
  [data-separator-wrapper] { margin: 0 !important; border-radius: 0 !important; }
  [data-expand-button] { width: 6.5ch !important; height: 24px !important; justify-content: end !important; padding-inline: 1ch !important; }
  [data-separator-multi-button] { grid-template-rows: 10px 10px !important; }
  [data-separator-multi-button] [data-expand-button] { height: 12px !important; }
  [data-separator-content] { height: 24px !important; }
  [data-code] { overflow-x: auto !important; }`

export const viewerStyle = `[data-diffs] {
${colours.join('\n')}
}
[data-diffs-header], [data-diffs] {${layout}
}
`

/** Custom properties on each view's root element, which the viewer reads. */
export const viewRootStyle: Record<string, string> = {
  '--diffs-font-family': 'var(--font-family-mono)',
  '--diffs-font-size': 'var(--font-size-small)',
  '--diffs-line-height': '24px',
  '--diffs-tab-size': '2',
  '--diffs-font-features': 'var(--font-family-mono--font-feature-settings)',
  '--diffs-header-font-family': 'var(--font-family-sans)',
  '--diffs-gap-block': '0',
  '--diffs-min-number-column-width': '4ch',
}
