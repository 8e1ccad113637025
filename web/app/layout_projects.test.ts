import { createRoot, createSignal } from 'solid-js'
import { createStore } from 'solid-js/store'
import { expect, it, vi } from 'vitest'
import type { GlobalSDK } from '../client/global_sdk'
import type { GlobalSync } from '../client/global_sync'
import type { Server } from '../client/server'
import type { Project } from '../client/types'
import { createLayoutProjects, PROJECT_COLORS, pickProjectColor, sandboxOwners } from './layout_projects'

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

it('saves the colour of a project whose record appears after its worktree was listed', async () => {
  const [data, setData] = createStore<{ project: Project[] }>({ project: [] })
  const [entries] = createSignal([{ worktree: '/w', expanded: true }])
  const update = vi.fn(async () => ({}))
  const server = { projects: { list: entries } } as unknown as Server
  const globalSync = { data, child: () => [{ project: '' }], project: { loadSessions: async () => {} } } as unknown as GlobalSync
  const globalSDK = { client: { project: { update } } } as unknown as GlobalSDK
  await createRoot(async (dispose) => {
    const projects = createLayoutProjects({ server, globalSync, globalSDK, random: () => 0 })
    expect(projects.list()[0].icon.color).toBe('pink')
    setData('project', [{ id: 'p1', worktree: '/w' } as Project])
    expect(projects.list()[0].icon.color).toBe('pink')
    await vi.waitFor(() => expect(update).toHaveBeenCalledWith({ projectID: 'p1', icon: { color: 'pink' } }))
    projects.list()
    expect(update).toHaveBeenCalledOnce()
    dispose()
  })
})
