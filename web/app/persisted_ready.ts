// Readiness of a persisted store that also covers the loaded value being in the store: the store
// layer flags itself ready a step before it lays the loaded value in.
import { createSignal, type Accessor } from 'solid-js'

export function loadedValue(load: Promise<unknown> | unknown): Accessor<boolean> {
  const [loaded, setLoaded] = createSignal(false)
  void Promise.resolve(load).finally(() => setLoaded(true))
  return loaded
}
