import { expect, it } from 'vitest'
import { rootSessionsNewestFirst } from './sidebar_sessions'

it('lists root sessions by last update, else creation, newest first; no time sorts last', () => {
  const sessions = [
    { id: 'a', time: { created: 10 } },
    { id: 'child', parentID: 'b', time: { created: 99, updated: 99 } },
    { id: 'b', time: { created: 1, updated: 50 } },
    { id: 'none' },
    { id: 'c', time: { created: 30 } },
  ]
  expect(rootSessionsNewestFirst(sessions).map((s) => s.id)).toEqual(['b', 'c', 'a', 'none'])
})
