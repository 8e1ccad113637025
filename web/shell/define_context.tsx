import { createContext, Show, useContext, type JSX } from 'solid-js'

export interface ContextDefinition<T, Props> {
  name: string
  init: (props: Props) => T
}

type Readiness = boolean | (() => boolean) | undefined

function isReady(value: unknown): boolean {
  if (value === null || typeof value !== 'object') return true
  const ready = (value as { ready?: Readiness }).ready
  if (ready === undefined) return true
  return typeof ready === 'function' ? Boolean(ready()) : Boolean(ready)
}

/**
 * A named context whose provider holds its children back while the value says it is not ready,
 * and whose hook refuses to run outside the provider.
 */
export function defineContext<T, Props extends object = object>(definition: ContextDefinition<T, Props>) {
  const ctx = createContext<{ value: T }>()

  function provider(props: Props & { children?: JSX.Element }): JSX.Element {
    const holder = { value: definition.init(props) }
    return (
      <Show when={isReady(holder.value)}>
        <ctx.Provider value={holder}>{props.children}</ctx.Provider>
      </Show>
    )
  }

  function use(): T {
    const holder = useContext(ctx)
    if (!holder) throw new Error(`${definition.name} context must be used within a context provider`)
    return holder.value
  }

  return { provider, use }
}
