// The layout's list of open projects: the server's open-project entries joined with the global
// project records, each with an icon colour, and sandboxes folded into their owner projects.
import { batch, createEffect, createMemo, onMount } from 'solid-js'
import type { GlobalSDK } from '../client/global_sdk'
import type { GlobalSync } from '../client/global_sync'
import type { Server } from '../client/server'
import type { Project } from '../client/types'
import type { LayoutProjects } from '../shell/layout'

export const PROJECT_COLORS = ['pink', 'mint', 'orange', 'purple', 'cyan', 'lime'] as const

/** A colour not handed out yet in this run, at random; any of the six once all are taken. */
export function pickProjectColor(handedOut: ReadonlySet<string>, random: () => number = Math.random): string {
  const free = PROJECT_COLORS.filter((c) => !handedOut.has(c))
  const pool = free.length > 0 ? free : PROJECT_COLORS
  return pool[Math.min(pool.length - 1, Math.floor(random() * pool.length))]
}

/** Sandbox directory -> the worktree of the project that owns it. */
export function sandboxOwners(projects: readonly Pick<Project, 'worktree' | 'sandboxes'>[]): Map<string, string> {
  const owners = new Map<string, string>()
  for (const project of projects) for (const sandbox of project.sandboxes ?? []) owners.set(sandbox, project.worktree)
  return owners
}

export type ProjectItem = Partial<Project> & { worktree: string; expanded: boolean; icon: { url?: string; color?: string } }

export function createLayoutProjects(deps: {
  server: Server
  globalSync: GlobalSync
  globalSDK: GlobalSDK
  random?: () => number
}): LayoutProjects<ProjectItem> {
  const { server, globalSync, globalSDK } = deps
  const handedOut = new Set<string>()
  const given = new Map<string, string>()
  // Project ids whose colour was sent this run. Kept apart from `given`: a record that shows up
  // after its worktree got a colour still has that colour to save.
  const saved = new Set<string>()

  const recordOf = (worktree: string): Project | undefined => {
    const [store] = globalSync.child(worktree)
    const byId = store.project ? globalSync.data.project.find((p) => p.id === store.project) : undefined
    return byId ?? globalSync.data.project.find((p) => p.worktree === worktree)
  }

  const list = createMemo(() =>
    server.projects.list().map((entry) => {
      const record = recordOf(entry.worktree)
      const item: ProjectItem = { ...(record ?? {}), ...entry, icon: { url: record?.icon?.url, color: record?.icon?.color } }
      if (!item.icon.color) {
        const color = given.get(entry.worktree) ?? pickProjectColor(handedOut, deps.random)
        handedOut.add(color)
        item.icon.color = color
        given.set(entry.worktree, color)
        const projectID = record?.id
        if (projectID && !saved.has(projectID)) {
          saved.add(projectID)
          // Not waited for; a failure leaves the colour on the item, and a later pass sends it again.
          void Promise.resolve()
            .then(() => globalSDK.client.project.update({ projectID, icon: { color } }))
            .catch(() => saved.delete(projectID))
        }
      }
      return item
    }),
  )

  createEffect(() => {
    const owners = sandboxOwners(globalSync.data.project)
    if (owners.size === 0) return
    batch(() => {
      const open = new Set(server.projects.list().map((e) => e.worktree))
      for (const entry of [...server.projects.list()]) {
        const owner = owners.get(entry.worktree)
        if (!owner) continue
        server.projects.close(entry.worktree)
        if (!open.has(owner)) {
          server.projects.open(owner)
          open.add(owner)
        }
        if (entry.expanded) server.projects.expand(owner)
      }
    })
  })

  onMount(() => {
    for (const entry of server.projects.list()) void globalSync.project.loadSessions(entry.worktree)
  })

  return {
    list,
    open(directory) {
      const worktree = sandboxOwners(globalSync.data.project).get(directory) ?? directory
      if (server.projects.list().some((e) => e.worktree === worktree)) return
      void globalSync.project.loadSessions(worktree)
      server.projects.open(worktree)
    },
    close: (worktree) => server.projects.close(worktree),
    expand: (worktree) => server.projects.expand(worktree),
    collapse: (worktree) => server.projects.collapse(worktree),
    move: (worktree, index) => server.projects.move(worktree, index),
  }
}
