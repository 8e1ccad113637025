// Sending the draft: a new session (and worktree) when none is open, then a shell command, a slash
// command the server lists, or a prompt shown at once as an optimistic message. Replies never come
// from these calls' answers: they arrive on the event stream.
import type { DirectoryPair } from '../../client/global_sync'
import { insertOptimisticMessage, removeOptimisticMessage } from '../../client/directory_sync'
import type { QuenraClient } from '../../client/quenra_client'
import { SortedArray } from '../../client/sorted_array'
import { failureMessage } from '../../shell/format_error'
import { Identifier } from '../identifier'
import type { ImagePart, PromptPart } from '../prompt_types'
import { buildPromptMessage, type ContextFile } from './message_parts'
import { imagesOf, promptText } from './prompt_text'
import { ignoreFailure } from '../../shell/ignore_failure'

export type ComposerMode = 'normal' | 'shell'

export interface SendTabs {
  all(): readonly string[]
  active(): string | undefined
  setAll(all: string[]): void
  setActive(id: string | undefined): void
}

export interface SendDeps {
  draft(): PromptPart[]
  mode(): ComposerMode
  /** The route's session id. */
  sessionID(): string | undefined
  working(): boolean
  agent(): { name: string } | undefined
  model(): { id: string; provider: { id: string } } | undefined
  variant(): string | undefined
  directory: string
  client: QuenraClient
  /** A client of another working directory (a worktree). */
  clientFor(directory: string): QuenraClient
  /** The synchronized store of a directory, created and loading on first use. */
  store(directory: string): DirectoryPair
  newSessionWorktree(): string
  onNewSessionWorktreeReset(): void
  /** The Layout tabs of a session key ("directory" or "directory/session"). */
  tabs(key: string): SendTabs
  navigate(path: string): void
  toast(toast: { title: string; description?: string }): void
  contextFiles(): ContextFile[]
  addToHistory(prompt: PromptPart[], mode: ComposerMode): void
  /** Ends history navigation. */
  leaveHistory(): void
  /** The empty prompt, normal mode, no popover. */
  clearComposer(): void
  /** Whether the composer holds nothing the user typed. */
  composerEmpty(): boolean
  /** Puts the sent draft and its mode back after a failure. */
  restoreComposer(parts: PromptPart[], mode: ComposerMode): void
}

const REQUEST_FAILED = 'Request failed'
/** The text a failed send shows: what the failure says, or "Request failed" when it says nothing. */
const describeError = (error: unknown) => failureMessage(error, REQUEST_FAILED)

/** Splits "/name a  b" at single spaces: the name, then the other pieces joined again. */
export function parseSlashCommand(text: string): { name: string; arguments: string } {
  const [first, ...rest] = text.split(' ')
  return { name: first.slice(1), arguments: rest.join(' ') }
}

const imageFileParts = (images: readonly ImagePart[]) =>
  images.map((image) => ({
    id: Identifier.ascending('part'),
    type: 'file',
    mime: image.mime,
    url: image.dataUrl,
    filename: image.filename,
  }))

export function createSender(deps: SendDeps) {
  // The request is not awaited before the composer is cleared; whatever the user typed since a
  // failed send is theirs, so the sent draft comes back only into an empty composer (it is also
  // the newest history entry).
  const restore = (draft: PromptPart[], mode: ComposerMode) => {
    if (deps.composerEmpty()) deps.restoreComposer(draft, mode)
  }

  function abort() {
    const sessionID = deps.sessionID()
    if (!sessionID) return
    deps.client.session.abort({ sessionID }).catch(ignoreFailure)
  }

  async function send(event?: Event) {
    event?.preventDefault()
    const draft = deps.draft()
    const text = promptText(draft)
    const images = imagesOf(draft).map((image) => ({ ...image }))
    const mode = deps.mode()

    if (text.trim() === '' && images.length === 0) {
      if (deps.working()) abort()
      return
    }
    const agent = deps.agent()
    const model = deps.model()
    if (!model || !agent) {
      deps.toast({ title: 'Select an agent and model', description: 'Choose an agent and model before sending a prompt.' })
      return
    }
    deps.addToHistory(draft, mode)
    deps.leaveHistory()

    let directory = deps.directory
    let client = deps.client
    const routeSession = deps.sessionID()
    if (!routeSession) {
      const choice = deps.newSessionWorktree()
      if (choice === 'create') {
        let path: unknown
        try {
          const answer = await deps.client.worktree.create({ directory: deps.directory })
          path = answer.data?.path
        } catch (error) {
          deps.toast({ title: 'Failed to create worktree', description: describeError(error) })
          return
        }
        if (typeof path !== 'string' || !path) {
          deps.toast({ title: 'Failed to create worktree', description: REQUEST_FAILED })
          return
        }
        directory = path
      } else if (choice !== 'main') {
        directory = choice
      }
      if (directory !== deps.directory) {
        client = deps.clientFor(directory)
        deps.store(directory)
      }
      deps.onNewSessionWorktreeReset()
    }

    const [currentStore] = deps.store(deps.directory)
    let sessionID = routeSession && SortedArray.search(currentStore.session, routeSession, (s) => s.id).found ? routeSession : undefined
    if (!sessionID && !routeSession) {
      const tabs = deps.tabs(deps.directory)
      const rememberedAll = [...tabs.all()]
      const rememberedActive = tabs.active()
      const created = await client.session.create({}).catch(ignoreFailure)
      const session = created?.data
      if (session?.id) {
        sessionID = session.id
        if (rememberedAll.length > 0) {
          const copy = deps.tabs(`${deps.directory}/${session.id}`)
          copy.setAll(rememberedAll)
          if (rememberedActive) copy.setActive(rememberedActive)
        }
        deps.navigate(`/session/${session.id}`)
      }
    }
    if (!sessionID) return

    const agentName = agent.name
    const modelKey = { modelID: model.id, providerID: model.provider.id }
    const variant = deps.variant()

    if (mode === 'shell') {
      deps.clearComposer()
      await client.session.shell({ sessionID, agent: agentName, model: modelKey, command: text }).catch((error: unknown) => {
        deps.toast({ title: 'Failed to send shell command', description: describeError(error) })
        restore(draft, mode)
      })
      return
    }

    if (text.startsWith('/')) {
      const command = parseSlashCommand(text)
      if (currentStore.command.some((entry) => entry.name === command.name)) {
        deps.clearComposer()
        await client.session
          .command({
            sessionID,
            command: command.name,
            arguments: command.arguments,
            agent: agentName,
            model: `${modelKey.providerID}/${modelKey.modelID}`,
            ...(variant ? { variant } : {}),
            parts: imageFileParts(images),
          })
          .catch((error: unknown) => {
            deps.toast({ title: 'Failed to send command', description: describeError(error) })
            restore(draft, mode)
          })
        return
      }
    }

    const built = buildPromptMessage({
      draft,
      directory,
      sessionID,
      agent: agentName,
      model: modelKey,
      contextFiles: deps.contextFiles(),
    })
    deps.clearComposer()
    const [, setStore] = deps.store(directory)
    insertOptimisticMessage(setStore, built.message, built.storedParts)
    await client.session
      .prompt({
        sessionID,
        messageID: built.messageID,
        agent: agentName,
        model: modelKey,
        ...(variant ? { variant } : {}),
        parts: built.parts,
      })
      .catch((error: unknown) => {
        deps.toast({ title: 'Failed to send prompt', description: describeError(error) })
        removeOptimisticMessage(setStore, sessionID!, built.messageID)
        restore(draft, mode)
      })
  }

  return { send, abort }
}
