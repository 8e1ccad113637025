// What a reader opened or scrolled inside the turns (tool cards, changed-files rows, a tool output's
// scroll), kept apart from the turns' elements. The timeline drops a turn that leaves the view and
// draws it again when it comes back: the views read their state from here when they are made, so the
// turn comes back as the reader left it. Keys are paths of scopes (a turn's message id, then a
// part's id, both unique in a session) and a slot name; outside a provider, state lives and dies
// with the view, as before. What belongs to turns no longer shown is forgotten by their first scope
// (`forgetOtherTurns`), so the memory holds no more than the turns of the session in view.
import { createContext, createSignal, onCleanup, useContext, type Accessor, type JSX } from 'solid-js'

/** A frame count: content that arrives late (a Markdown view from its worker) has this long to grow. */
const RESTORE_FRAMES = 10

export type ViewMemory = Map<string, unknown>

interface Scope {
  memory: ViewMemory
  path: string
}

const ScopeContext = createContext<Scope>()

export function createViewMemory(): ViewMemory {
  return new Map()
}

/** Drops what was remembered under any first scope not named: the turns that are no longer shown. */
export function forgetOtherTurns(memory: ViewMemory, turns: ReadonlySet<string>): void {
  // A key is "/{turn}/…/{slot}": its first scope is the turn.
  for (const key of memory.keys()) if (!turns.has(key.split('/', 2)[1])) memory.delete(key)
}

/** The root of a memory; views below it remember their state under their scopes. */
export function ViewMemoryProvider(props: { memory: ViewMemory; children: JSX.Element }): JSX.Element {
  return <ScopeContext.Provider value={{ memory: props.memory, path: '' }}>{props.children}</ScopeContext.Provider>
}

/** Names the views below it, inside the memory above it: a turn, a part. */
export function RememberedScope(props: { name: string; children: JSX.Element }): JSX.Element {
  const parent = useContext(ScopeContext)
  // Always a provider, with a memory or without: the children are made the same way either way.
  const scope = parent && { memory: parent.memory, path: `${parent.path}/${props.name}` }
  return <ScopeContext.Provider value={scope}>{props.children}</ScopeContext.Provider>
}

/**
 * A signal whose value outlives the view that made it, under `slot` in the nearest scope. `initial`
 * stands until the view sets a value: a card's default stays a default until the reader chose.
 */
export function createRemembered<T>(slot: string, initial: T): [Accessor<T>, (value: T) => void] {
  const scope = useContext(ScopeContext)
  const key = scope ? `${scope.path}/${slot}` : ''
  const [value, setValue] = createSignal<T>(scope?.memory.has(key) ? (scope.memory.get(key) as T) : initial)
  return [
    value,
    (next: T) => {
      setValue(() => next)
      scope?.memory.set(key, next)
    },
  ]
}

/**
 * A scroll position that outlives its element: `ref` puts the remembered one back once the content is
 * tall enough, `onScroll` notes the reader's.
 */
export function createRememberedScroll(slot: string) {
  const [top, setTop] = createRemembered(slot, 0)
  let frame: number | undefined
  onCleanup(() => frame !== undefined && cancelAnimationFrame(frame))
  return {
    ref(element: HTMLElement) {
      const wanted = top()
      if (wanted <= 0) return
      let frames = RESTORE_FRAMES
      const restore = () => {
        frame = undefined
        if (element.scrollHeight - element.clientHeight < wanted && frames-- > 0) {
          frame = requestAnimationFrame(restore)
          return
        }
        element.scrollTop = wanted
      }
      frame = requestAnimationFrame(restore)
    },
    onScroll(element: HTMLElement) {
      // A scroll while the position is still being put back is the page's own, not the reader's.
      if (frame === undefined) setTop(element.scrollTop)
    },
  }
}
