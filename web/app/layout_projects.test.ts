import { expect, it } from 'vitest'
import { PROJECT_COLORS, pickProjectColor, sandboxOwners } from './layout_projects'

it('hands out a free colour, and still one when all six are taken', () => {
  expect(pickProjectColor(new Set(['pink', 'mint', 'orange', 'purple', 'cyan']), () => 0.99)).toBe('lime')
  expect(pickProjectColor(new Set(PROJECT_COLORS), () => 0)).toBe('pink')
  expect(pickProjectColor(new Set(), () => 0.5)).toBe('purple')
})

it('maps each sandbox to its owner worktree', () => {
  const owners = sandboxOwners([{ worktree: '/w', sandboxes: ['/w-s1', '/w-s2'] }, { worktree: '/v' }])
  expect([...owners]).toEqual([
    ['/w-s1', '/w'],
    ['/w-s2', '/w'],
  ])
})
