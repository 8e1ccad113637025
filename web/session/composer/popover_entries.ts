// The entries of the composer's "@" and "/" popovers.

export interface SlashEntry {
  id: string
  trigger: string
  title: string
  description: string
  type: 'custom'
}

const slash = (trigger: string, title: string, description: string): SlashEntry => ({
  id: `zelvo.${trigger}`,
  trigger,
  title,
  description,
  type: 'custom',
})

export const slashEntries: readonly SlashEntry[] = [
  slash('new', 'Tạo mới', 'Tạo phiên làm việc mới'),
  slash('listings', 'Danh sách nhà', 'Xem và quản lý danh sách bất động sản'),
  slash('customers', 'Khách hàng', 'Xem và quản lý danh sách khách hàng'),
  slash('compact', 'Thu gọn', 'Thu gọn giao diện hiển thị'),
]

export type AtEntry = { type: 'agent'; name: string; display: string } | { type: 'file'; path: string; display: string }

export const atEntryKey = (entry: AtEntry) => (entry.type === 'agent' ? `agent:${entry.name}` : `file:${entry.path}`)

/** Agents that can be mentioned: neither hidden nor primary, in the store's order. */
export function agentEntries(agents: readonly { name: string; hidden?: unknown; mode?: unknown }[]): AtEntry[] {
  return agents
    .filter((agent) => !agent.hidden && agent.mode !== 'primary')
    .map((agent) => ({ type: 'agent', name: agent.name, display: agent.name }))
}

export function fileEntries(paths: readonly string[]): AtEntry[] {
  return paths.map((path) => ({ type: 'file', path, display: path }))
}

/** How many "@" entries show; the arrow keys still reach the rest. */
export const AT_VISIBLE = 10
