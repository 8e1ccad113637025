// The terminal emulator, loaded on first use: the library and its WebAssembly engine are large and
// only a page with an open terminal needs them. The engine ships as a file of its own and is read
// from there; the library's built-in copy is a data: address that a content policy may refuse.
import type { Terminal } from 'ghostty-web'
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

/**
 * Opens the emulator in its container and gives back what closing it must undo besides `dispose`.
 * The library adds listeners to the document while it opens and leaves some of them there when it
 * is disposed (one it never keeps a handle on); they hold the terminal's selection state, which
 * holds its engine and with it the engine's whole memory, so every closed terminal would stay in
 * memory for good. Each listener the opening adds to the document is taken off again.
 */
export function openEmulator(emulator: Pick<Terminal, 'open'>, container: HTMLElement): () => void {
  const doc = container.ownerDocument
  const added: Parameters<Document['removeEventListener']>[] = []
  const add = doc.addEventListener
  const own = Object.hasOwn(doc, 'addEventListener')
  doc.addEventListener = function (this: Document, ...args: Parameters<Document['addEventListener']>) {
    added.push(args)
    add.apply(this, args)
  }
  try {
    emulator.open(container)
  } finally {
    // The document's usual method lives on its prototype: taking the stand-in off brings it back.
    if (own) doc.addEventListener = add
    else Reflect.deleteProperty(doc, 'addEventListener')
  }
  return () => {
    for (const args of added.splice(0)) doc.removeEventListener(...args)
  }
}
