// Registers the session page's commands with the Command context for as long as the page is
// mounted. The list is one computed value, so titles and disabled flags follow the route, the
// turns, the revert point and the auto-accept state as they change.
import { useNavigate, useParams } from '@solidjs/router'
import { createMemo, type JSX } from 'solid-js'
import { useLocal, usePermission, useSDK, useSync } from '../../client/contexts'
import type { Message } from '../../client/types'
import { useCommand, type CommandOption } from '../../shell/command'
import { useDialog } from '../../shell/dialog'
import { useLayout } from '../../shell/layout'
import { pushToast } from '../../shell/toast'
import { McpDialog } from '../dialogs/mcp_dialog'
import { ModelSelectDialog } from '../dialogs/model_dialogs'
import { SelectFileDialog } from '../dialogs/select_file_dialog'
import { usePrompt } from '../prompt'
import { restorePromptFromParts } from '../restore_prompt'
import { useTerminal } from '../terminal'
import { sessionCommandSpecs, type SessionCommandId } from './session_command_rules'
import { redoTurn, undoTurn, type TurnFlowDeps } from './undo_redo'
import { ignoreFailure } from '../../shell/ignore_failure'

export interface SessionPageActions {
  /** Moves the current message one turn forwards (+1) or backwards (-1). */
  step(delta: number): void
  /** Shows or hides the current turn's steps. */
  toggleSteps(): void
  /** Makes a turn current (none: the newest visible one). */
  setCurrentMessage(messageID: string | undefined): void
  /** The composer's editor, when one is mounted. */
  editor(): HTMLElement | undefined
}

export function useSessionCommands(actions: SessionPageActions): void {
  const params = useParams<{ id?: string }>()
  const navigate = useNavigate()
  const command = useCommand()
  const dialog = useDialog()
  const layout = useLayout()
  const terminal = useTerminal()
  const local = useLocal()
  const prompt = usePrompt()
  const permission = usePermission()
  const sdk = useSDK()
  const sync = useSync()

  const session = () => (params.id ? sync.session.get(params.id) : undefined)
  const revertPoint = () => (session()?.revert as { messageID?: string } | undefined)?.messageID
  const userMessages = createMemo((): Message[] => (params.id ? (sync.data.message[params.id] ?? []).filter((m) => m.role === 'user') : []))
  const hasVisibleUserMessage = () => {
    const revert = revertPoint()
    return userMessages().some((message) => revert === undefined || message.id < revert)
  }
  const autoAccepting = () => (params.id ? permission.isAutoAccepting(params.id, sdk.directory) : false)
  const show = (view: () => JSX.Element) => dialog.show(view)
  const openTab = (id: 'listings' | 'customers') => {
    layout.review.open()
    layout.tabs({ directory: sdk.directory, session: params.id }).open(id)
  }

  const turnFlow = (sessionID: string): TurnFlowDeps => ({
    sessionID,
    client: sdk.client,
    userMessages,
    revertPoint,
    status: () => sync.data.session_status[sessionID]?.type ?? 'idle',
    partsOf: (messageID) => sync.data.part[messageID],
    restorePrompt: (parts) => restorePromptFromParts(parts, { directory: sdk.directory }),
    setPrompt: (parts) => prompt.set(parts),
    resetPrompt: () => prompt.reset(),
    setCurrentMessage: actions.setCurrentMessage,
  })

  const run: Record<SessionCommandId, () => void> = {
    'session.new': () => navigate('/session'),
    'file.open': () => show(() => <SelectFileDialog />),
    'terminal.toggle': () => layout.terminal.toggle(),
    'review.toggle': () => layout.review.toggle(),
    'terminal.new': () => void terminal.new(),
    'steps.toggle': () => actions.toggleSteps(),
    'message.previous': () => actions.step(-1),
    'message.next': () => actions.step(1),
    'model.choose': () => show(() => <ModelSelectDialog />),
    'mcp.toggle': () => show(() => <McpDialog />),
    'agent.cycle': () => local.agent.move(1),
    'agent.cycle.reverse': () => local.agent.move(-1),
    'model.variant.cycle': () => {
      local.model.variant.cycle()
      pushToast({
        title: 'Thinking effort changed',
        description: `The thinking effort has been changed to ${local.model.variant.current() ?? 'Default'}`,
      })
    },
    'permissions.autoaccept': () => {
      const id = params.id
      if (!id) return
      permission.toggleAutoAccept(id, sdk.directory)
      if (permission.isAutoAccepting(id, sdk.directory))
        pushToast({ title: 'Auto-accepting edits', description: 'Edit and write permissions will be automatically approved' })
      else pushToast({ title: 'Stopped auto-accepting edits', description: 'Edit and write permissions will require approval' })
    },
    // A refused revert, unrevert or summary ends the command quietly; the store keeps what it had.
    'session.undo': () => params.id && void undoTurn(turnFlow(params.id)).catch(ignoreFailure),
    'session.redo': () => params.id && void redoTurn(turnFlow(params.id)).catch(ignoreFailure),
    'session.compact': () => {
      const id = params.id
      if (!id) return
      const model = local.model.current()
      if (!model) return void pushToast({ title: 'No model selected', description: 'Connect a provider to summarize this session' })
      sdk.client.session.summarize({ sessionID: id, modelID: model.id, providerID: model.provider.id }).catch(ignoreFailure)
    },
    'tabs.listings': () => openTab('listings'),
    'tabs.customers': () => openTab('customers'),
  }

  command.register((): CommandOption[] =>
    sessionCommandSpecs({
      sessionID: params.id,
      hasVisibleUserMessage: hasVisibleUserMessage(),
      revertPoint: revertPoint(),
      permissionsEnabled: permission.permissionsEnabled(),
      autoAccepting: autoAccepting(),
    }).map((spec) => ({ ...spec, onSelect: run[spec.id] })),
  )
}
