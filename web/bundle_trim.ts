// Keeps the page's asset table small. The diff library refers to every grammar and theme of the
// highlighter, to two highlighting engines besides the one the page uses, and to two theme
// catalogues; each would ship as a chunk although the page uses one engine, one theme of its own
// and the grammars it lists. The engine's WebAssembly ships once, as a file (see onig_wasm.ts). KaTeX's style sheet names three font formats where the web engine only
// ever loads the first.
import path from 'node:path'
import type { Plugin } from 'vite'

const here = path.dirname(new URL(import.meta.url).pathname)

/** Where the code runs: the page, or a highlighting worker (which gets its grammars from the page). */
export type BuildTarget = 'page' | 'worker'

const unused = (what: string) => `throw new Error(${JSON.stringify(`${what} is not part of this build`)})`

// Modules replaced by a stand-in, by import name.
const stubs: Record<string, string> = {
  'shiki/engine/javascript': `export function createJavaScriptRegexEngine() { ${unused('The JavaScript-regex highlighting engine')} }`,
  '@pierre/theming/themes': 'export const themes = { getTheme: () => undefined }',
  '@pierre/highlights/themes/loader': 'export const themes = {}',
}

// Files replaced by a stand-in, by path: the library's other highlighting backend.
const fileStubs: [RegExp, string][] = [
  [
    /@pierre\/diffs\/dist\/highlighter\/backends\/highlights\.js$/,
    `export class HighlightsHighlighter { constructor() { ${unused('The Highlights backend')} } }`,
  ],
  [/@pierre\/diffs\/dist\/worker\/highlights-[^/]+\.js$/, unused('The Highlights backend')],
]

export function trimBundle(target: BuildTarget): Plugin {
  const table = path.join(here, 'session/highlight', target === 'page' ? 'language_table.ts' : 'no_languages.ts')
  const wasm = path.join(here, 'session/highlight/onig_wasm.ts')
  return {
    name: 'korth-trim-bundle',
    enforce: 'pre',
    resolveId(source) {
      if (source === 'shiki/langs') return table
      if (source === 'shiki/wasm') return wasm
      if (source in stubs) return `\0korth-stub:${source}`
      return undefined
    },
    load(id) {
      if (id.startsWith('\0korth-stub:')) return stubs[id.slice('\0korth-stub:'.length)]
      for (const [pattern, code] of fileStubs) if (pattern.test(id)) return code
      return undefined
    },
  }
}

/** Drops the woff and ttf sources of KaTeX's font faces, leaving woff2. It must come after Tailwind, which inlines the style sheet. */
export function katexWoff2Only(): Plugin {
  return {
    name: 'korth-katex-woff2',
    enforce: 'pre',
    transform(code, id) {
      if (!id.includes('.css') || !code.includes('KaTeX_')) return undefined
      return code.replace(/,\s*url\(["']?[^)"']*KaTeX_[^)"']*\.(?:woff|ttf)["']?\)\s*format\(["']?(?:woff|truetype)["']?\)/g, '')
    },
  }
}
