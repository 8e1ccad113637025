// Which sessions the sidebar lists, newest first, a page at a time.

export interface SidebarSession {
  id: string
  parentID?: string
  title?: string
  time?: { created?: number; updated?: number }
}

export const FIRST_PAGE = 8
export const PAGE_STEP = 10

export function rootSessionsNewestFirst<T extends SidebarSession>(sessions: readonly T[]): T[] {
  const stamp = (s: T) => s.time?.updated ?? s.time?.created ?? 0
  return sessions.filter((s) => !s.parentID).sort((a, b) => stamp(b) - stamp(a))
}
