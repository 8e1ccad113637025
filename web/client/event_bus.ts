// The page's event bus: one listener that throws must not keep the rest of a batch from the others,
// so every listener is wrapped before it is subscribed.
import { createGlobalEmitter } from '@solid-primitives/event-bus'

export interface Bus<E> {
  on(name: string, listener: (event: E) => void): () => void
  listen(listener: (item: { name: string; details: E }) => void): () => void
  emit(name: string, event: E): void
}

function isolated<A>(listener: (arg: A) => void): (arg: A) => void {
  return (arg) => {
    try {
      listener(arg)
    } catch (error) {
      console.error('[SSE] Event listener failed:', error)
    }
  }
}

export function createBus<E>(): Bus<E> {
  const emitter = createGlobalEmitter<Record<string, E>>()
  return {
    on: (name, listener) => emitter.on(name, isolated(listener)),
    listen: (listener) => emitter.listen(isolated(listener) as never),
    emit: (name, event) => emitter.emit(name, event),
  }
}
