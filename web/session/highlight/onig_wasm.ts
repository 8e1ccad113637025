// The Oniguruma engine's WebAssembly, shipped once as a file that the page and the highlighting
// workers both fetch. The library's own form inlines it, gzipped and as base64, into every bundle
// that uses it, which the asset table would then carry twice and barely compress.
import wasmUrl from 'shiki/onig.wasm?url'

export default async function instantiate(imports?: WebAssembly.Imports): Promise<WebAssembly.WebAssemblyInstantiatedSource> {
  const response = await fetch(new URL(wasmUrl, import.meta.url))
  if (!response.ok) throw new Error(`The highlighting engine could not be loaded (${response.status} ${response.statusText})`)
  return WebAssembly.instantiate(await response.arrayBuffer(), imports)
}
