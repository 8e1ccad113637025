// The sessions the header offers: the directory's top-level ones, the open one, and the parent the
// open one was started from when that parent is known.
import type { Session } from '../../client/types'

export interface HeaderSessions {
  roots: Session[]
  current?: Session
  parent?: Session
}

export function headerSessions(sessions: readonly Session[], routeID: string | undefined): HeaderSessions {
  const roots = sessions.filter((session) => !session.parentID)
  const current = routeID ? sessions.find((session) => session.id === routeID) : undefined
  const parent = current?.parentID ? sessions.find((session) => session.id === current.parentID) : undefined
  return { roots, current, parent }
}
