// The terminal emulator, loaded on first use: the library and its WebAssembly engine are large and
// only a page with an open terminal needs them. The engine ships as a file of its own and is read
// from there; the library's built-in copy is a data: address that a content policy may refuse.
import wasmUrl from 'ghostty-web/ghostty-vt.wasm?url'

export type GhosttyModule = typeof import('ghostty-web')

export interface Emulator {
  module: GhosttyModule
  ghostty: InstanceType<GhosttyModule['Ghostty']>
}

let loading: Promise<Emulator> | undefined

export function loadEmulator(): Promise<Emulator> {
  loading ??= import('ghostty-web').then(async (module) => ({
    module,
    ghostty: await module.Ghostty.load(new URL(wasmUrl, location.href).href),
  }))
  // A failed load is tried again by the next pane rather than remembered.
  loading.catch(() => (loading = undefined))
  return loading
}
