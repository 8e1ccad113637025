/// <reference types="node" />
// The highlighting engine's WebAssembly for tests: read from the package, since jsdom can neither
// fetch the page's asset nor unpack the library's inlined copy.
import { readFile } from 'node:fs/promises'
import { createRequire } from 'node:module'

const require = createRequire(import.meta.url)

export default async function instantiate(imports?: WebAssembly.Imports): Promise<WebAssembly.WebAssemblyInstantiatedSource> {
  return WebAssembly.instantiate(await readFile(require.resolve('shiki/onig.wasm')), imports)
}
