// The MCP servers of the working directory as the dialog lists them, and the change of one server:
// connect or disconnect, then the server's fresh states into the directory's store.
import { createSignal } from 'solid-js'
import type { QuenraClient } from '../../client/quenra_client'
import type { DirectoryStore } from '../../client/types'

export type McpStatus = 'connected' | 'failed' | 'needs_auth' | 'disabled'

export interface McpEntry {
  name: string
  status: string
  error?: string
}

type McpMap = Record<string, { status?: unknown; error?: unknown } | undefined>

export function mcpEntries(map: McpMap | undefined): McpEntry[] {
  return Object.entries(map ?? {})
    .map(([name, value]) => ({
      name,
      status: typeof value?.status === 'string' ? value.status : '',
      ...(typeof value?.error === 'string' ? { error: value.error } : {}),
    }))
    .sort((a, b) => a.name.localeCompare(b.name))
}

const LABELS: Record<McpStatus, string> = { connected: 'connected', failed: 'failed', needs_auth: 'needs auth', disabled: 'disabled' }

export function mcpStatusLabel(status: string): string | undefined {
  return Object.prototype.hasOwnProperty.call(LABELS, status) ? LABELS[status as McpStatus] : undefined
}

export interface McpToggleDeps {
  client: Pick<QuenraClient, 'mcp'>
  /** The store's status of a server, read when the change starts. */
  status: (name: string) => string | undefined
  /** Replaces the store's map with the server's answer. */
  write: (map: DirectoryStore['mcp']) => void
}

/** One change at a time: a second one asked for while the first runs is ignored. */
export function createMcpToggle(deps: McpToggleDeps) {
  const [inFlight, setInFlight] = createSignal<string>()

  async function toggle(name: string): Promise<void> {
    if (inFlight() !== undefined) return
    setInFlight(name)
    try {
      if (deps.status(name) === 'connected') await deps.client.mcp.disconnect({ name })
      else await deps.client.mcp.connect({ name })
      const answer = await deps.client.mcp.status()
      if (answer.data) deps.write(answer.data)
    } catch {
      // The list keeps what the store held; the switch shows the state the server last reported.
    } finally {
      setInFlight(undefined)
    }
  }

  return { inFlight, toggle }
}
