// Loads answer with a snapshot taken when the server handled the request; events that arrived while
// the request was in flight are newer. The clock remembers which records events touched, so a
// snapshot can leave those records as the events left them.

export interface EventClock {
  /** Records that an event changed the record under this key. */
  mark(key: string): void
  /** Starts a load; the answer tells whether a key was touched since. */
  begin(): { touched(key: string): boolean; end(): void }
}

export function createEventClock(): EventClock {
  let seq = 0
  let inflight = 0
  const touched = new Map<string, number>()
  return {
    mark(key) {
      if (inflight > 0) touched.set(key, ++seq)
    },
    begin() {
      const start = seq
      inflight++
      let ended = false
      return {
        touched: (key) => (touched.get(key) ?? 0) > start,
        end() {
          if (ended) return
          ended = true
          // Nothing is in flight: no answer can be older than an event any more.
          if (--inflight === 0) touched.clear()
        },
      }
    },
  }
}

/**
 * The list a snapshot gives, except that records touched by events since the load began stay as
 * the events left them: kept when present, left out when an event removed them.
 */
export function mergeSnapshot<T>(
  current: readonly T[] | undefined,
  snapshot: readonly T[],
  keyOf: (item: T) => string,
  touched: (key: string) => boolean,
): T[] {
  const result = snapshot.filter((item) => !touched(keyOf(item)))
  for (const item of current ?? []) if (touched(keyOf(item))) result.push(item)
  const key = (item: T) => keyOf(item)
  return result.sort((a, b) => (key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0))
}
