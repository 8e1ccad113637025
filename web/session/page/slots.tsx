// The places of the session page that other views fill: the header, the composer, the new-session
// view, the side panel, the terminal pane and the session's commands. Each is one component or hook
// here, with what the page gives it; the page itself only lays them out.
import { Show, type JSX } from 'solid-js'
import type { FileDiff } from '../../client/types'
import type { Layout } from '../../shell/layout'
import type { TerminalTab } from '../terminal'
import { SessionReview } from '../review/session_review'

export interface ComposerSlotProps {
  /** Receives the composer's editor, which stray typing focuses. */
  ref: (editor: HTMLElement) => void
  newSessionWorktree: string
  onNewSessionWorktreeReset: () => void
}

/** The prompt composer in the dock at the bottom of the conversation. */
export function ComposerSlot(_props: ComposerSlotProps): JSX.Element {
  return null
}

/** The session header above the conversation and the side panel. */
export function SessionHeaderSlot(): JSX.Element {
  return null
}

/** What the conversation column shows without a session. */
export function NewSessionSlot(_props: { onSuggestionClick: (label: string) => void }): JSX.Element {
  return null
}

export interface SidePanelSlotProps {
  sessionID: string | undefined
  diffs: readonly FileDiff[]
  view: ReturnType<Layout['view']>
  onViewFile: (path: string) => void
}

/** The side panel beside the conversation: the session's changes with the chosen diff layout. */
export function SidePanelSlot(props: SidePanelSlotProps & { layout: Layout }): JSX.Element {
  return (
    <Show when={props.sessionID}>
      <SessionReview
        diffs={props.diffs}
        open={props.view.review.open()}
        onOpenChange={(open) => props.view.review.setOpen(open)}
        diffStyle={props.layout.review.diffStyle()}
        onDiffStyleChange={(style) => props.layout.review.setDiffStyle(style)}
        onViewFile={props.onViewFile}
      />
    </Show>
  )
}

export interface TerminalPaneSlotProps {
  pty: TerminalTab
  onCleanup: (tab: Partial<TerminalTab> & { id: string }) => void
  onConnectError: () => void
}

/** The pane of the selected terminal tab. */
export function TerminalPaneSlot(_props: TerminalPaneSlotProps): JSX.Element {
  return null
}

/** The side panel's upkeep, run first among the page's reactions: its active file tab and `?tab=`. */
export function useSidePanelTabUpkeep(_sessionKey: () => string): void {}

/** The side panel's default tab, run after the commands are registered. */
export function useSidePanelDefaults(_sessionKey: () => string): void {}

export interface SessionPageActions {
  /** Moves the current message one turn forwards (+1) or backwards (-1). */
  step(delta: number): void
  /** Shows or hides the current turn's steps. */
  toggleSteps(): void
  /** The composer's editor, when one is mounted. */
  editor(): HTMLElement | undefined
}

/** Registers the session's commands with the page's actions. */
export function useSessionCommands(_actions: SessionPageActions): void {}
