// @vitest-environment node
// The page's folders depend one way: app → realestate → session → client → shell. An import that runs
// the other way (shell using client, session using realestate, anything using app) is a design fault:
// this test names every such import, with its file and line.
import { readdirSync, readFileSync } from 'node:fs'
import path from 'node:path'
import { describe, expect, it } from 'vitest'

const web = process.cwd()
/** Lowest first: a folder may use the folders below it and itself. */
const layers = ['shell', 'client', 'session', 'realestate', 'app'] as const
type Layer = (typeof layers)[number]

/** Folders every layer may use: the page's static files, the tests' helpers, and npm packages reached by path. */
const leaves = ['static', 'test_support', 'node_modules']

// `import … from '…'`, `export … from '…'`, `import '…'`, `import('…')` and `import.meta.glob('…')`.
const specifiers = /(?:\bfrom\s*|\bimport\s*\(?\s*|import\.meta\.glob(?:<[^>]*>)?\(\s*\[?\s*)(['"])([^'"\n]+)\1/g

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name)
    if (entry.isDirectory()) return entry.name === 'node_modules' ? [] : sourceFiles(full)
    return /\.(ts|tsx)$/.test(entry.name) ? [full] : []
  })
}

/** The top folder of web/ that a path lies in, or undefined outside web/. */
function topFolder(file: string): string | undefined {
  const relative = path.relative(web, file)
  return relative.startsWith('..') ? undefined : relative.split(path.sep)[0]
}

/** Every import in `layer` that reaches a folder above it, as "file:line imports 'x' (a layer uses b)". */
function importsRunningUp(layer: Layer): string[] {
  const rank = layers.indexOf(layer)
  return sourceFiles(path.join(web, layer)).flatMap((file) => {
    const text = readFileSync(file, 'utf8')
    return [...text.matchAll(specifiers)].flatMap((match) => {
      const specifier = match[2]
      if (!specifier.startsWith('.')) return [] // a package
      const target = topFolder(path.resolve(path.dirname(file), specifier.split('?')[0]))
      if (target === undefined || leaves.includes(target)) return []
      const targetRank = layers.indexOf(target as Layer)
      if (targetRank >= 0 && targetRank <= rank) return []
      const line = text.slice(0, match.index).split('\n').length
      return [`${path.relative(web, file)}:${line} imports '${specifier}' (${layer} may not use ${target}/)`]
    })
  })
}

describe('folder layers of the page', () => {
  it.each(layers.filter((l) => l !== 'app'))('%s imports nothing from a folder above it', (layer) => {
    expect(importsRunningUp(layer)).toEqual([])
  })

  it('finds an import that runs up, in each form the page writes one', () => {
    const forms = [
      `import { useLayout } from '../app/layout'`,
      `export { x } from "../../session/x"`,
      `import '../client/side_effect'`,
      `const page = import('../realestate/page')`,
      `const clips = import.meta.glob('../app/*.aac', { eager: true })`,
    ]
    for (const form of forms)
      expect(
        [...form.matchAll(specifiers)].map((m) => m[2]),
        form,
      ).toHaveLength(1)
    expect([...`import { a } from './a'\nimport b from 'solid-js'`.matchAll(specifiers)].map((m) => m[2])).toEqual(['./a', 'solid-js'])
  })
})
