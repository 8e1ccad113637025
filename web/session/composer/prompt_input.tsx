// The prompt composer at the foot of the session page. Its editable element is a view of the
// Prompt context's draft, kept in step both ways: typing writes the draft, and whatever else writes
// the draft (history, suggestions, undo) is drawn into the editor at once.
import { useNavigate, useParams } from '@solidjs/router'
import { batch, createEffect, createSignal, on, onCleanup, onMount, Show, untrack, type JSX } from 'solid-js'
import { createStore } from 'solid-js/store'
import { useGlobalSync, useLocal, useSDK, useSync } from '../../client/contexts'
import { makeServerClient } from '../../client/make_server_client'
import { useCommand } from '../../shell/command'
import { useDialog } from '../../shell/dialog'
import { useLayout } from '../../shell/layout'
import { usePlatform } from '../../shell/platform'
import { pushToast } from '../../shell/toast'
import { useFile } from '../file'
import { usePrompt } from '../prompt'
import { clonePrompt, samePrompt, type ImagePart, type PromptPart } from '../prompt_types'
import {
  base64Bytes,
  classifyDroppedPath,
  imagePart,
  isAcceptedType,
  MAX_ATTACHMENT_BYTES,
  readAsDataUrl,
  tooLargeToast,
  acceptedFileTypes,
} from './attachments'
import { AttachmentThumbnails, DropOverlay } from './attachments_view'
import { AtPopover, createComposerPopovers, SlashPopover } from './composer_popovers'
import { ControlBar } from './control_bar'
import {
  getCaretPosition,
  insertPartAtCaret,
  isNormalizedEditor,
  parseEditor,
  renderEditor,
  scrollCaretIntoView,
  selectionInside,
  setCaretPosition,
  ZWSP,
} from './editor_dom'
import { arrowStepsHistory, navigateHistory } from './history'
import { composerKeyAction } from './keyboard'
import type { ContextFile } from './message_parts'
import { placeholderExamples, PLACEHOLDER_INTERVAL_MS } from './placeholder'
import type { AtEntry, SlashEntry } from './popover_entries'
import { createPromptHistory } from './prompt_history'
import { atWordBeforeCaret, imagesOf, popoverFor, promptText, textPrompt } from './prompt_text'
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
  dragging: boolean
  mode: ComposerMode
  applyingHistory: boolean
}

/** Reads every field the editor shows, so that a draft changed in place (a stored draft loading) is drawn too. */
function trackParts(parts: readonly PromptPart[]) {
  for (const part of parts) {
    void part.type
    if (part.type === 'image') void part.id
    else {
      void part.content
      if (part.type === 'file') void part.path
      if (part.type === 'agent') void part.name
    }
  }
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
  const platform = usePlatform()
  const file = useFile()
  const params = useParams<{ id?: string }>()
  const navigate = useNavigate()
  const history = createPromptHistory()

  const [state, setState] = createStore<ComposerState>({
    popover: null,
    historyIndex: -1,
    savedPrompt: null,
    placeholder: Math.floor(Math.random() * placeholderExamples.length),
    dragging: false,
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
  const images = (): ImagePart[] => imagesOf(prompt.current())

  const scrollCaret = () => requestAnimationFrame(() => editor && scrollBox && scrollCaretIntoView(editor, scrollBox))
  const focusAt = (offset: number | 'end') =>
    requestAnimationFrame(() => {
      if (!editor) return
      editor.focus()
      setCaretPosition(editor, offset === 'end' ? promptText(prompt.current()).length : offset)
      scrollCaretIntoView(editor, scrollBox)
    })

  function closePopover() {
    setState('popover', null)
  }

  function leaveHistoryOnEdit() {
    if (state.historyIndex >= 0 && !state.applyingHistory) setState({ historyIndex: -1, savedPrompt: null })
  }

  // Model to editor.
  createEffect(() => {
    const parts = prompt.current()
    trackParts(parts)
    untrack(() => drawDraft(parts))
  })

  function drawDraft(parts: readonly PromptPart[]) {
    if (!editor) return
    const shown = parts.filter((part) => part.type !== 'image')
    // The change came from the editor itself: leave the caret where the webview put it.
    if (isNormalizedEditor(editor) && samePrompt(shown, parseEditor(editor))) return
    const caret = selectionInside(editor) ? getCaretPosition(editor) : undefined
    renderEditor(editor, shown)
    if (caret !== undefined) setCaretPosition(editor, caret)
  }

  // Editor to model.
  function handleInput() {
    const parts = parseEditor(editor)
    const attached = images()
    const caret = getCaretPosition(editor)
    const text = promptText(parts)
    const mentions = parts.some((part) => part.type === 'file' || part.type === 'agent')
    if (text.replaceAll(ZWSP, '').trim() === '' && !mentions && attached.length === 0) {
      closePopover()
      leaveHistoryOnEdit()
      if (prompt.dirty()) prompt.reset()
      scrollCaret()
      return
    }
    if (state.mode === 'shell') closePopover()
    else {
      const choice = popoverFor(text, caret)
      if (choice.popover === 'at') popovers.at.onInput(choice.filter)
      if (choice.popover === 'slash') popovers.slash.onInput(choice.filter)
      setState('popover', choice.popover)
    }
    leaveHistoryOnEdit()
    prompt.set([...parts, ...attached], caret)
    scrollCaret()
  }

  function insertAtCaret(part: PromptPart) {
    if (!window.getSelection()?.rangeCount) return
    const caret = getCaretPosition(editor)
    const word = part.type === 'file' || part.type === 'agent' ? atWordBeforeCaret(promptText(prompt.current()), caret) : undefined
    if (!insertPartAtCaret(editor, part, caret, word?.length ?? 0)) return
    handleInput()
    closePopover()
  }

  const popovers = createComposerPopovers({
    agents: () => sync.data.agent as { name: string; hidden?: unknown; mode?: unknown }[],
    searchPaths: (query) => file.searchFilesAndDirectories(query),
    onAtSelect(entry: AtEntry) {
      const content = `@${entry.type === 'agent' ? entry.name : entry.path}`
      insertAtCaret(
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
      focusAt('end')
    },
  })

  // History.
  function applyPrompt(parts: PromptPart[], at: 'start' | 'end') {
    const offset = at === 'start' ? 0 : promptText(parts).length
    setState('applyingHistory', true)
    prompt.set(parts, offset)
    requestAnimationFrame(() => {
      editor.focus()
      setCaretPosition(editor, offset)
      setState('applyingHistory', false)
      scrollCaretIntoView(editor, scrollBox)
    })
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
    clientFor: (directory) => makeServerClient({ baseUrl: sdk.url, fetch: platform.fetch as never, directory, throwOnError: true }),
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
      focusAt('end')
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
        insertAtCaret({ type: 'text', content: '\n', start: 0, end: 1 })
        return
      case 'send':
        event.preventDefault()
        void sender.send()
        return
    }
  }

  // Attachments.
  async function attachFile(attached: File) {
    if (!isAcceptedType(attached.type)) return
    if (attached.size > MAX_ATTACHMENT_BYTES) return void pushToast(tooLargeToast(attached.name))
    const dataUrl = await readAsDataUrl(attached).catch(() => undefined)
    if (!dataUrl) return
    appendImage(imagePart(attached.name, attached.type, dataUrl))
  }

  function appendImage(part: ImagePart) {
    const cursor = prompt.cursor() ?? getCaretPosition(editor)
    prompt.set([...prompt.current(), part], cursor)
  }

  function removeImage(id: string) {
    prompt.set(
      prompt.current().filter((part) => part.type !== 'image' || part.id !== id),
      prompt.cursor(),
    )
  }

  function onPaste(event: ClipboardEvent) {
    if (!focused() || !event.clipboardData) return
    event.preventDefault()
    event.stopPropagation()
    const files = Array.from(event.clipboardData.items)
      .filter((item) => item.kind === 'file' && isAcceptedType(item.type))
      .map((item) => item.getAsFile())
      .filter((attached): attached is File => !!attached)
    if (files.length > 0) return void files.forEach(attachFile)
    // Only the plain text is taken: nothing of pasted markup reaches the editor.
    const text = event.clipboardData.getData('text/plain') ?? ''
    insertAtCaret({ type: 'text', content: text, start: 0, end: text.length })
  }

  // Drops on the page, and from the desktop through the host.
  const onDragOver = (event: DragEvent) => {
    if (dialog.active) return
    event.preventDefault()
    if (event.dataTransfer?.types.includes('Files')) setState('dragging', true)
  }
  const onDragLeave = (event: DragEvent) => {
    if (!dialog.active && !event.relatedTarget) setState('dragging', false)
  }
  const onDrop = (event: DragEvent) => {
    if (dialog.active) return
    event.preventDefault()
    setState('dragging', false)
    for (const dropped of Array.from(event.dataTransfer?.files ?? [])) if (isAcceptedType(dropped.type)) void attachFile(dropped)
  }
  const onDesktopDragEnter = () => !dialog.active && setState('dragging', true)
  const onDesktopDragLeave = () => setState('dragging', false)
  async function onDesktopDrop(event: Event) {
    setState('dragging', false)
    const path = (event as CustomEvent<{ path?: string } | undefined>).detail?.path
    if (!path) return
    const kind = classifyDroppedPath(path)
    if (!kind) return
    if (kind.kind === 'data') {
      prompt.set(textPrompt(path), path.length)
      editor.focus()
      return
    }
    let base64: string
    try {
      const { invoke } = await import('../../shell/weft/invoke')
      base64 = await invoke<string>('read_file_as_base64', { path })
    } catch {
      return
    }
    if (base64Bytes(base64) > MAX_ATTACHMENT_BYTES) return void pushToast(tooLargeToast(kind.filename))
    appendImage(imagePart(kind.filename, kind.mime, `data:${kind.mime};base64,${base64}`))
  }

  onMount(() => {
    document.addEventListener('dragover', onDragOver)
    document.addEventListener('dragleave', onDragLeave)
    document.addEventListener('drop', onDrop)
    window.addEventListener('zelvo:drag-enter', onDesktopDragEnter)
    window.addEventListener('zelvo:drag-leave', onDesktopDragLeave)
    window.addEventListener('zelvo:file-drop', onDesktopDrop)
    props.ref?.(editor)
  })
  onCleanup(() => {
    document.removeEventListener('dragover', onDragOver)
    document.removeEventListener('dragleave', onDragLeave)
    document.removeEventListener('drop', onDrop)
    window.removeEventListener('zelvo:drag-enter', onDesktopDragEnter)
    window.removeEventListener('zelvo:drag-leave', onDesktopDragLeave)
    window.removeEventListener('zelvo:file-drop', onDesktopDrop)
  })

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
        <Show when={state.dragging}>
          <DropOverlay />
        </Show>
        <AttachmentThumbnails images={images()} onRemove={removeImage} />
        <div data-slot="prompt-input-scroll" ref={scrollBox}>
          <div
            ref={editor}
            data-slot="prompt-input-editor"
            data-mode={state.mode}
            contentEditable={true}
            role="textbox"
            aria-multiline="true"
            aria-label="Prompt"
            onInput={handleInput}
            onKeyDown={onKeyDown}
            onPaste={onPaste}
            onFocus={() => setFocused(true)}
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
          onChange={(event) => {
            const chosen = event.currentTarget.files?.[0]
            if (chosen) void attachFile(chosen)
            event.currentTarget.value = ''
          }}
        />
      </form>
    </div>
  )
}
