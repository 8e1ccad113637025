// The terminal emulator, loaded on first use: the library and its WebAssembly engine are large and
// only a page with an open terminal needs them. The engine ships as a file of its own and is read
// from there; the library's built-in copy is a data: address that a content policy may refuse.
import wasmUrl from 'ghostty-web/ghostty-vt.wasm?url'

export type GhosttyModule = typeof import('ghostty-web')
export type Engine = InstanceType<GhosttyModule['Ghostty']>

export interface Emulator {
  module: GhosttyModule
  /** A fresh engine for one terminal (see `engineFrom`). */
  engine: () => Promise<Engine>
}

/**
 * An engine instance of its own, with its own memory. The engine hands a new terminal memory that a
 * freed one used without clearing all of it, and a resize brings those old cells back on screen (a
 * closed pager's lines in another tab's terminal); terminals that never share memory cannot show
 * each other's leftovers. Instances of a compiled module are cheap to make.
 */
export async function engineFrom(module: GhosttyModule, wasm: WebAssembly.Module): Promise<Engine> {
  let memory: WebAssembly.Memory | undefined
  const instance = await WebAssembly.instantiate(wasm, {
    env: {
      log: (pointer: number, length: number) => {
        if (memory) console.log('[ghostty]', new TextDecoder().decode(new Uint8Array(memory.buffer, pointer, length)))
      },
    },
  })
  memory = instance.exports.memory as WebAssembly.Memory
  return new module.Ghostty(instance)
}

let loading: Promise<Emulator> | undefined

export function loadEmulator(): Promise<Emulator> {
  loading ??= Promise.all([
    import('ghostty-web'),
    fetch(new URL(wasmUrl, location.href).href)
      .then((response) => {
        if (!response.ok) throw new Error(`The terminal engine could not be read: ${response.status}`)
        return response.arrayBuffer()
      })
      .then((bytes) => WebAssembly.compile(bytes)),
  ]).then(([module, wasm]) => ({ module, engine: () => engineFrom(module, wasm) }))
  // A failed load is tried again by the next pane rather than remembered.
  loading.catch(() => (loading = undefined))
  return loading
}
