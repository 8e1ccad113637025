// The places of the session page that other views fill: the header, the composer, the new-session
// view, the side panel, the terminal pane and the session's commands. Each is one component or hook
// here, with what the page gives it; the page itself only lays them out.
import { Show, type JSX } from 'solid-js'
import type { FileDiff } from '../../client/types'
import type { Layout } from '../../shell/layout'
import { useSessionCommands as registerSessionCommands, type SessionPageActions } from '../commands/session_commands'
import { PromptInput } from '../composer/prompt_input'
import { SessionHeader } from '../header/session_header'
import { NewSessionView } from '../new_session/new_session_view'
import { SidePanel } from '../side_panel/side_panel'
import { useSidePanelDefaults as sidePanelDefaults, useSidePanelTabUpkeep as sidePanelTabUpkeep } from '../side_panel/side_panel_upkeep'
import { useTerminal, type TerminalTab } from '../terminal'
import { TerminalPane } from '../terminal_pane/terminal_pane'
import { TerminalUnreachable } from '../terminal_pane/terminal_unreachable'

export interface ComposerSlotProps {
  /** Receives the composer's editor, which stray typing focuses. */
  ref: (editor: HTMLElement) => void
  newSessionWorktree: string
  onNewSessionWorktreeReset: () => void
}

/** The prompt composer in the dock at the bottom of the conversation. */
export function ComposerSlot(props: ComposerSlotProps): JSX.Element {
  return (
    <PromptInput
      ref={props.ref}
      newSessionWorktree={props.newSessionWorktree}
      onNewSessionWorktreeReset={props.onNewSessionWorktreeReset}
    />
  )
}

/** The session header above the conversation and the side panel. */
export function SessionHeaderSlot(): JSX.Element {
  return <SessionHeader />
}

/** What the conversation column shows without a session. */
export function NewSessionSlot(props: { onSuggestionClick: (label: string) => void }): JSX.Element {
  return <NewSessionView onSuggestionClick={props.onSuggestionClick} />
}

export interface SidePanelSlotProps {
  sessionID: string | undefined
  diffs: readonly FileDiff[]
  view: ReturnType<Layout['view']>
  onViewFile: (path: string) => void
}

/** The side panel beside the conversation: the session's changes, its context, the real-estate views and open files. */
export function SidePanelSlot(props: SidePanelSlotProps & { layout: Layout }): JSX.Element {
  return <SidePanel sessionID={props.sessionID} diffs={props.diffs} view={props.view} onViewFile={props.onViewFile} />
}

export interface TerminalPaneSlotProps {
  pty: TerminalTab
  onCleanup: (tab: Partial<TerminalTab> & { id: string }) => void
  onConnectError: () => void
}

/** The pane of the selected terminal tab, or the way to retry one that could not connect. */
export function TerminalPaneSlot(props: TerminalPaneSlotProps): JSX.Element {
  const terminal = useTerminal()
  return (
    <Show when={!terminal.unreachable(props.pty.id)} fallback={<TerminalUnreachable onRetry={() => void terminal.retry(props.pty.id)} />}>
      <TerminalPane
        pty={props.pty}
        onCleanup={props.onCleanup}
        onConnectError={props.onConnectError}
        onConnect={() => terminal.connected(props.pty.id)}
      />
    </Show>
  )
}

/** The side panel's upkeep, run first among the page's reactions: its active file tab and `?tab=`. */
export function useSidePanelTabUpkeep(_sessionKey: () => string): void {
  sidePanelTabUpkeep()
}

/** The side panel's default tab, run after the commands are registered. */
export function useSidePanelDefaults(_sessionKey: () => string): void {
  sidePanelDefaults()
}

export type { SessionPageActions }

/** Registers the session's commands with the page's actions. */
export function useSessionCommands(actions: SessionPageActions): void {
  registerSessionCommands(actions)
}
