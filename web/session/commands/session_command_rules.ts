// The session page's nineteen commands as data: ids, titles, palette groups, default keys and when
// each is disabled. The actions are attached where the page's contexts are at hand.

export interface SessionCommandState {
  /** The route's session id; none on the new-session view. */
  sessionID?: string
  /** Whether any user message is visible (before the revert point). */
  hasVisibleUserMessage: boolean
  revertPoint?: string
  /** The directory's configuration makes the agent ask before edits. */
  permissionsEnabled: boolean
  /** Edits of the session are accepted without asking. */
  autoAccepting: boolean
}

export const SESSION_COMMAND_IDS = [
  'session.new',
  'file.open',
  'terminal.toggle',
  'review.toggle',
  'terminal.new',
  'steps.toggle',
  'message.previous',
  'message.next',
  'model.choose',
  'mcp.toggle',
  'agent.cycle',
  'agent.cycle.reverse',
  'model.variant.cycle',
  'permissions.autoaccept',
  'session.undo',
  'session.redo',
  'session.compact',
  'tabs.listings',
  'tabs.customers',
] as const

export type SessionCommandId = (typeof SESSION_COMMAND_IDS)[number]

export interface SessionCommandSpec {
  id: SessionCommandId
  title: string
  description?: string
  category: string
  keybind?: string
  disabled: boolean
}

export function sessionCommandSpecs(state: SessionCommandState): SessionCommandSpec[] {
  const noSession = !state.sessionID
  const noTurn = noSession || !state.hasVisibleUserMessage
  const spec = (
    id: SessionCommandId,
    title: string,
    description: string | undefined,
    category: string,
    keybind: string | undefined,
    disabled = false,
  ): SessionCommandSpec => ({
    id,
    title,
    ...(description !== undefined ? { description } : {}),
    category,
    ...(keybind !== undefined ? { keybind } : {}),
    disabled,
  })
  return [
    spec('session.new', 'Chat mới', 'Create a new session', 'Session', 'mod+shift+s'),
    spec('file.open', 'Open file', 'Search and open a file', 'File', 'mod+p'),
    spec('terminal.toggle', 'Toggle terminal', 'Show or hide the terminal', 'View', 'ctrl+`'),
    spec('review.toggle', 'Toggle review', 'Show or hide the review panel', 'View', 'mod+shift+r'),
    spec('terminal.new', 'New terminal', 'Create a new terminal tab', 'Terminal', 'ctrl+shift+`'),
    spec('steps.toggle', 'Toggle steps', 'Show or hide steps for the current message', 'View', 'mod+e', noSession),
    spec('message.previous', 'Previous message', 'Go to the previous user message', 'Session', 'mod+arrowup', noSession),
    spec('message.next', 'Next message', 'Go to the next user message', 'Session', 'mod+arrowdown', noSession),
    spec('model.choose', 'Choose model', 'Select a different model', 'Model', "mod+'"),
    spec('mcp.toggle', 'Toggle MCPs', 'Toggle MCPs', 'MCP', 'mod+;'),
    spec('agent.cycle', 'Cycle agent', 'Switch to the next agent', 'Agent', 'mod+.'),
    spec('agent.cycle.reverse', 'Cycle agent backwards', 'Switch to the previous agent', 'Agent', 'shift+mod+.'),
    spec('model.variant.cycle', 'Cycle thinking effort', 'Switch to the next effort level', 'Model', 'shift+mod+t'),
    spec(
      'permissions.autoaccept',
      !noSession && state.autoAccepting ? 'Stop auto-accepting edits' : 'Auto-accept edits',
      undefined,
      'Permissions',
      'mod+shift+a',
      noSession || !state.permissionsEnabled,
    ),
    spec('session.undo', 'Undo', 'Undo the last message', 'Session', undefined, noTurn),
    spec('session.redo', 'Redo', 'Redo the last undone message', 'Session', undefined, noSession || !state.revertPoint),
    spec('session.compact', 'Compact session', 'Summarize the session to reduce context size', 'Session', undefined, noTurn),
    spec('tabs.listings', 'Open Listings', 'Open the listings tab', 'View', 'mod+shift+l'),
    spec('tabs.customers', 'Open Customers', 'Open the customers tab', 'View', 'mod+shift+k'),
  ]
}
