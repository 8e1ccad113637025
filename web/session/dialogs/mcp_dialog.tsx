// "MCPs": the working directory's MCP servers with their states, each connected or disconnected by
// its switch or by choosing its row.
import { reconcile } from 'solid-js/store'
import { createMemo, Show, type JSX } from 'solid-js'
import { useSDK, useSync } from '../../client/contexts'
import { Dialog } from '../../shell/dialog_frame'
import { List } from '../../shell/list'
import { Switch } from '../../shell/ui'
import { createMcpToggle, mcpEntries, mcpStatusLabel, type McpEntry } from './mcp_servers'
import './dialogs.css'

export function McpDialog(): JSX.Element {
  const sdk = useSDK()
  const sync = useSync()
  const entries = createMemo(() => mcpEntries(sync.data.mcp))
  const connected = () => entries().filter((entry) => entry.status === 'connected').length
  const change = createMcpToggle({
    client: sdk.client,
    status: (name) => mcpEntries(sync.data.mcp).find((entry) => entry.name === name)?.status,
    write: (map) => sync.set('mcp', reconcile(map)),
  })

  return (
    <Dialog title="MCPs" description={`${connected()} of ${entries().length} enabled`}>
      <List<McpEntry>
        items={entries()}
        key={(entry) => entry.name}
        filterKeys={['name', 'status']}
        search={{ placeholder: 'Search', autofocus: true }}
        emptyMessage="No MCPs configured"
        onSelect={(entry) => void change.toggle(entry.name)}
      >
        {(entry) => (
          <div data-component="mcp-row">
            <div data-slot="mcp-row-text">
              <div data-slot="mcp-row-title">
                <span data-slot="mcp-name">{entry.name}</span>
                <Show when={mcpStatusLabel(entry.status)}>{(label) => <span data-slot="mcp-status">{label()}</span>}</Show>
                <Show when={change.inFlight() === entry.name}>
                  <span data-slot="mcp-pending">...</span>
                </Show>
              </div>
              <Show when={entry.status === 'failed' && entry.error}>
                <span data-slot="mcp-error">{entry.error}</span>
              </Show>
            </div>
            <div data-slot="mcp-switch" onClick={(event) => event.stopPropagation()}>
              <Switch
                checked={entry.status === 'connected'}
                disabled={change.inFlight() === entry.name}
                onChange={() => void change.toggle(entry.name)}
                aria-label={entry.name}
              />
            </div>
          </div>
        )}
      </List>
    </Dialog>
  )
}
