// How images and PDFs get into the draft besides typing: the attach button's file chooser, paste,
// files dropped on the page, and files dropped from the desktop (read through the host). Each
// becomes an image part at the end of the draft; a dropped data file's path becomes the draft.
import { createSignal, onCleanup, onMount } from 'solid-js'
import { pushToast } from '../../shell/toast'
import type { Prompt } from '../prompt'
import type { ImagePart } from '../prompt_types'
import {
  base64Bytes,
  classifyDroppedPath,
  imagePart,
  isAcceptedType,
  MAX_ATTACHMENT_BYTES,
  pastedImageName,
  pastedImageUrls,
  readAsDataUrl,
  tooLargeToast,
} from './attachments'
import { getCaretPosition } from './editor_dom'
import { imagesOf, textPrompt } from './prompt_text'
import { ignoreFailure } from '../../shell/ignore_failure'

export interface AttachmentInputDeps {
  prompt: Pick<Prompt, 'current' | 'cursor' | 'set'>
  editor: () => HTMLElement | undefined
  /** Whether the editor has focus: paste is taken only then. */
  focused: () => boolean
  dialogOpen: () => boolean
  /** Puts pasted text at the caret, as typed text. */
  insertText: (text: string) => void
}

export function createAttachmentInput(deps: AttachmentInputDeps) {
  const { prompt } = deps
  const [dragging, setDragging] = createSignal(false)

  async function attachFile(attached: File) {
    if (!isAcceptedType(attached.type)) return
    if (attached.size > MAX_ATTACHMENT_BYTES) return void pushToast(tooLargeToast(attached.name))
    const dataUrl = await readAsDataUrl(attached).catch(ignoreFailure)
    if (!dataUrl) return
    append(imagePart(attached.name, attached.type, dataUrl))
  }

  function append(part: ImagePart) {
    const editor = deps.editor()
    const cursor = prompt.cursor() ?? (editor ? getCaretPosition(editor) : 0)
    prompt.set([...prompt.current(), part], cursor)
  }

  function remove(id: string) {
    prompt.set(
      prompt.current().filter((part) => part.type !== 'image' || part.id !== id),
      prompt.cursor(),
    )
  }

  function onPaste(event: ClipboardEvent) {
    const data = event.clipboardData
    if (!deps.focused() || !data) return
    const files = Array.from(data.items)
      .filter((item) => item.kind === 'file' && isAcceptedType(item.type))
      .map((item) => item.getAsFile())
      .filter((file): file is File => !!file)
    const text = data.getData('text/plain') ?? ''
    // This engine lists neither types nor items here, and keeps a copied image to itself: only its
    // own paste, which follows as a beforeinput event (below), hands the image over. So a paste
    // with no file and no text is left to the engine.
    if (files.length === 0 && text === '') return
    event.preventDefault()
    event.stopPropagation()
    if (files.length > 0) return void files.forEach(attachFile)
    // Only the plain text is taken: nothing of pasted markup reaches the editor.
    deps.insertText(text)
  }

  /**
   * The engine's own paste, which carries a copied image as an `<img>` of a blob URL. Nothing of it
   * is inserted as it stands: its images are attached, and without any, its plain text is typed.
   */
  function onBeforeInput(event: InputEvent) {
    if (event.inputType !== 'insertFromPaste') return
    event.preventDefault()
    const data = event.dataTransfer
    const urls = pastedImageUrls(data?.getData('text/html') ?? '')
    if (urls.length === 0) return void deps.insertText(data?.getData('text/plain') ?? '')
    for (const url of urls) void attachBlobUrl(url)
  }

  async function attachBlobUrl(url: string) {
    const blob = await fetch(url)
      .then((response) => response.blob())
      .catch(ignoreFailure)
    if (blob) await attachFile(new File([blob], pastedImageName(blob.type), { type: blob.type }))
  }

  /** The attach button's chooser: its first file; emptied so the same file can be chosen again. */
  function onFileChosen(input: HTMLInputElement) {
    const chosen = input.files?.[0]
    if (chosen) void attachFile(chosen)
    input.value = ''
  }

  // Drops on the page.
  const onDragOver = (event: DragEvent) => {
    if (deps.dialogOpen()) return
    event.preventDefault()
    if (event.dataTransfer?.types.includes('Files')) setDragging(true)
  }
  const onDragLeave = (event: DragEvent) => {
    if (!deps.dialogOpen() && !event.relatedTarget) setDragging(false)
  }
  const onDrop = (event: DragEvent) => {
    if (deps.dialogOpen()) return
    event.preventDefault()
    setDragging(false)
    for (const dropped of Array.from(event.dataTransfer?.files ?? [])) if (isAcceptedType(dropped.type)) void attachFile(dropped)
  }

  // Drops from the desktop, which the host reports by path.
  const onDesktopDragEnter = () => !deps.dialogOpen() && setDragging(true)
  const onDesktopDragLeave = () => setDragging(false)
  async function onDesktopDrop(event: Event) {
    setDragging(false)
    const path = (event as CustomEvent<{ path?: string } | undefined>).detail?.path
    if (!path) return
    const kind = classifyDroppedPath(path)
    if (!kind) return
    if (kind.kind === 'data') {
      prompt.set(textPrompt(path), path.length)
      deps.editor()?.focus()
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
    append(imagePart(kind.filename, kind.mime, `data:${kind.mime};base64,${base64}`))
  }

  const documentListeners = [
    ['dragover', onDragOver],
    ['dragleave', onDragLeave],
    ['drop', onDrop],
  ] as const
  const windowListeners = [
    ['zelvo:drag-enter', onDesktopDragEnter],
    ['zelvo:drag-leave', onDesktopDragLeave],
    ['zelvo:file-drop', onDesktopDrop],
  ] as const
  onMount(() => {
    for (const [name, listener] of documentListeners) document.addEventListener(name, listener)
    for (const [name, listener] of windowListeners) window.addEventListener(name, listener)
  })
  onCleanup(() => {
    for (const [name, listener] of documentListeners) document.removeEventListener(name, listener)
    for (const [name, listener] of windowListeners) window.removeEventListener(name, listener)
  })

  return {
    dragging,
    images: () => imagesOf(prompt.current()),
    attachFile,
    remove,
    onPaste,
    onBeforeInput,
    onFileChosen,
  }
}
