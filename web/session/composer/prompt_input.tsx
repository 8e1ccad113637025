// The prompt composer at the foot of the session page: its editor, popovers, keys, history steps and
// sending. The editor is a view of the Prompt context's draft (editor_sync.ts); attachments, paste
// and drops come in through attachment_input.ts.
import { useNavigate, useParams } from '@solidjs/router'
import { batch, createEffect, createSignal, on, onCleanup, onMount, Show, type JSX } from 'solid-js'
import { createStore } from 'solid-js/store'
import { useGlobalSync, useLocal, useSDK, useSync } from '../../client/contexts'
import { useCommand } from '../../shell/command'
import { useDialog } from '../../shell/dialog'
import { useLayout } from '../../shell/layout'
import { pushToast } from '../../shell/toast'
import { useFile } from '../file'
import { usePrompt } from '../prompt'
import { clonePrompt, type PromptPart } from '../prompt_types'
import { createAttachmentInput } from './attachment_input'
import { acceptedFileTypes } from './attachments'
import { AttachmentThumbnails, DropOverlay } from './attachments_view'
import { AtPopover, createComposerPopovers, SlashPopover } from './composer_popovers'
import { ControlBar } from './control_bar'
import { getCaretPosition } from './editor_dom'
import { createEditorSync } from './editor_sync'
import { arrowStepsHistory, navigateHistory } from './history'
import { composerKeyAction } from './keyboard'
import type { ContextFile } from './message_parts'
import { placeholderExamples, PLACEHOLDER_INTERVAL_MS } from './placeholder'
import type { AtEntry, SlashEntry } from './popover_entries'
import { createPromptHistory } from './prompt_history'
import { promptText, textPrompt } from './prompt_text'
import { createSender, type ComposerMode } from './send'
import './composer.css'

export interface PromptInputProps {
  ref?: (editor: HTMLDivElement) => void
  newSessionWorktree?: string
  onNewSessionWorktreeReset?: () => void
  class?: string
}

interface ComposerState {
  popover: 'at' | 'slash' | null
  historyIndex: number
  savedPrompt: PromptPart[] | null
  placeholder: number
  mode: ComposerMode
  applyingHistory: boolean
}

export function PromptInput(props: PromptInputProps): JSX.Element {
  const prompt = usePrompt()
  const local = useLocal()
  const sdk = useSDK()
  const sync = useSync()
  const globalSync = useGlobalSync()
  const layout = useLayout()
  const command = useCommand()
  const dialog = useDialog()
  const file = useFile()
  const params = useParams<{ id?: string }>()
  const navigate = useNavigate()
  const history = createPromptHistory()

  const [state, setState] = createStore<ComposerState>({
    popover: null,
    historyIndex: -1,
    savedPrompt: null,
    placeholder: Math.floor(Math.random() * placeholderExamples.length),
    mode: 'normal',
    applyingHistory: false,
  })
  const [focused, setFocused] = createSignal(false)
  let composing = false
  let editor!: HTMLDivElement
  let scrollBox!: HTMLDivElement
  let fileInput!: HTMLInputElement

  const working = () => {
    const id = params.id
    return !!id && (sync.data.session_status[id]?.type ?? 'idle') !== 'idle'
  }

  function closePopover() {
    setState('popover', null)
  }

  const draft = createEditorSync({
    prompt,
    editor: () => editor,
    scrollBox: () => scrollBox,
    shellMode: () => state.mode === 'shell',
    popover(choice) {
      if (choice.popover === 'at') popovers.at.onInput(choice.filter)
      if (choice.popover === 'slash') popovers.slash.onInput(choice.filter)
      setState('popover', choice.popover)
    },
    edited() {
      if (state.historyIndex >= 0 && !state.applyingHistory) setState({ historyIndex: -1, savedPrompt: null })
    },
  })

  const attachments = createAttachmentInput({
    prompt,
    editor: () => editor,
    focused,
    dialogOpen: () => !!dialog.active,
    insertText: (text) => draft.insertAtCaret({ type: 'text', content: text, start: 0, end: text.length }),
  })

  const popovers = createComposerPopovers({
    agents: () => sync.data.agent,
    searchPaths: (query) => file.searchFilesAndDirectories(query),
    onAtSelect(entry: AtEntry) {
      const content = `@${entry.type === 'agent' ? entry.name : entry.path}`
      draft.insertAtCaret(
        entry.type === 'agent'
          ? { type: 'agent', name: entry.name, content, start: 0, end: content.length }
          : { type: 'file', path: entry.path, content, start: 0, end: content.length },
      )
    },
    onSlashSelect(entry: SlashEntry) {
      closePopover()
      const text = `/${entry.trigger} `
      editor.textContent = text
      prompt.set(textPrompt(text), text.length)
      draft.focusAt('end')
    },
  })

  // History.
  function applyPrompt(parts: PromptPart[], at: 'start' | 'end') {
    const offset = at === 'start' ? 0 : promptText(parts).length
    setState('applyingHistory', true)
    prompt.set(parts, offset)
    draft.focusAt(offset, () => setState('applyingHistory', false))
  }

  function stepHistory(direction: 'up' | 'down'): boolean {
    const position = { index: state.historyIndex, saved: state.savedPrompt ? clonePrompt(state.savedPrompt) : null }
    const step = navigateHistory(direction, history.entries(state.mode), position, prompt.current())
    if (!step) return false
    setState({ historyIndex: step.position.index, savedPrompt: step.position.saved })
    applyPrompt(step.prompt, step.caret)
    return true
  }

  // Sending.
  const composerEmpty = () => !prompt.dirty()
  const sender = createSender({
    draft: () => clonePrompt(prompt.current()),
    mode: () => state.mode,
    sessionID: () => params.id,
    working,
    agent: () => local.agent.current(),
    model: () => local.model.current(),
    variant: () => local.model.variant.current(),
    directory: sdk.directory,
    client: sdk.client,
    clientFor: sdk.clientFor,
    store: (directory) => globalSync.child(directory),
    newSessionWorktree: () => props.newSessionWorktree ?? 'main',
    onNewSessionWorktreeReset: () => props.onNewSessionWorktreeReset?.(),
    tabs: (key) => layout.tabs(key),
    navigate: (path) => navigate(path),
    toast: (toast) => pushToast(toast),
    contextFiles: () => contextFiles(),
    addToHistory: (parts, mode) => history.add(parts, mode),
    leaveHistory: () => setState({ historyIndex: -1, savedPrompt: null }),
    clearComposer: () =>
      batch(() => {
        prompt.reset()
        setState({ mode: 'normal', popover: null })
      }),
    composerEmpty,
    restoreComposer: (parts, mode) => {
      batch(() => {
        prompt.set(parts, promptText(parts).length)
        setState({ mode, popover: null })
      })
      draft.focusAt('end')
    },
  })

  function contextFiles(): ContextFile[] {
    const files: ContextFile[] = []
    if (prompt.context.activeTab()) {
      const active = layout.tabs({ directory: sdk.directory, session: params.id }).active()
      const path = active ? file.pathFromTab(active) : undefined
      if (path) files.push({ path })
    }
    for (const item of prompt.context.items()) {
      if (item.type === 'file') files.push({ path: item.path, ...(item.selection ? { selection: { ...item.selection } } : {}) })
    }
    return files
  }

  // Keys.
  function onKeyDown(event: KeyboardEvent) {
    const selection = window.getSelection()
    if (event.key === 'Backspace' && selection?.isCollapsed) {
      const node = selection.anchorNode
      // On an empty line, delete what stands before the line rather than the invisible caret holder.
      if (node?.nodeType === 3 && /^\u200B+$/.test((node as Text).data) && selection.anchorOffset > 0) selection.collapse(node, 0)
    }
    const needsCaret = event.key === '!' || event.key === 'Backspace'
    const action = composerKeyAction(event, {
      mode: state.mode,
      caret: needsCaret ? getCaretPosition(editor) : -1,
      textLength: promptText(prompt.current()).length,
      collapsed: !!selection?.isCollapsed,
      composing,
      popoverOpen: state.popover !== null,
      working: working(),
    })
    switch (action.kind) {
      case 'shell-on':
        event.preventDefault()
        setState({ mode: 'shell', popover: null })
        return
      case 'shell-off':
        event.preventDefault()
        setState('mode', 'normal')
        return
      case 'popover-key':
        event.preventDefault()
        if (state.popover === 'at') popovers.at.onKeyDown(event)
        else popovers.slash.onKeyDown(event)
        return
      case 'close-popover':
        if (action.suppress) event.preventDefault()
        closePopover()
        return
      case 'abort':
        if (action.suppress) event.preventDefault()
        sender.abort()
        return
      case 'history': {
        if (!selection?.isCollapsed) return
        const text = promptText(prompt.current())
        if (!arrowStepsHistory(action.direction, text, getCaretPosition(editor), state.historyIndex >= 0)) return
        if (stepHistory(action.direction)) event.preventDefault()
        return
      }
      case 'newline':
        event.preventDefault()
        draft.insertAtCaret({ type: 'text', content: '\n', start: 0, end: 1 })
        return
      case 'send':
        event.preventDefault()
        void sender.send()
        return
    }
  }

  onMount(() => props.ref?.(editor))

  // Focus at mount and with every other session, unless a dialog holds it (the page remounts under an
  // open dialog when the language changes); the placeholder rotates only on the new-session view.
  createEffect(
    on(
      () => params.id,
      (id) => {
        if (!dialog.active && !document.activeElement?.closest('[role="dialog"]')) editor?.focus()
        if (id) return
        const timer = setInterval(() => setState('placeholder', (n) => (n + 1) % placeholderExamples.length), PLACEHOLDER_INTERVAL_MS)
        onCleanup(() => clearInterval(timer))
      },
    ),
  )

  const placeholder = () => (state.mode === 'shell' ? 'Nhập lệnh shell...' : `Hỏi gì đó... "${placeholderExamples[state.placeholder]}"`)

  return (
    <div data-component="prompt-input-column">
      <Show when={state.popover === 'at'}>
        <AtPopover list={popovers.at} />
      </Show>
      <Show when={state.popover === 'slash'}>
        <SlashPopover list={popovers.slash} keybind={(id) => command.keybind(id)} />
      </Show>
      <form data-component="prompt-input" class={props.class} onSubmit={(event) => void sender.send(event)}>
        <Show when={attachments.dragging()}>
          <DropOverlay />
        </Show>
        <AttachmentThumbnails images={attachments.images()} onRemove={attachments.remove} />
        <div data-slot="prompt-input-scroll" ref={scrollBox}>
          <div
            ref={editor}
            data-slot="prompt-input-editor"
            data-mode={state.mode}
            contentEditable={true}
            role="textbox"
            aria-multiline="true"
            aria-label="Prompt"
            onInput={draft.handleInput}
            onBeforeInput={attachments.onBeforeInput}
            onKeyDown={onKeyDown}
            onPaste={attachments.onPaste}
            onFocus={() => {
              setFocused(true)
              draft.onFocus()
            }}
            onBlur={() => {
              setFocused(false)
              closePopover()
            }}
            onCompositionStart={() => (composing = true)}
            onCompositionEnd={() => (composing = false)}
          />
          <Show when={!prompt.dirty()}>
            <div data-slot="prompt-input-placeholder">{placeholder()}</div>
          </Show>
        </div>
        <ControlBar mode={state.mode} sessionID={params.id} working={working()} dirty={prompt.dirty()} onAttach={() => fileInput.click()} />
        <input
          ref={fileInput}
          type="file"
          hidden
          accept={acceptedFileTypes.join(',')}
          onChange={(event) => attachments.onFileChosen(event.currentTarget)}
        />
      </form>
    </div>
  )
}
