// Files of the working directory as the session view names them: one relative path per file,
// contents loaded once and shared, reloaded when the server reports a change, and per file where
// the user scrolled to and which lines they selected.
import { useParams } from '@solidjs/router'
import { batch, onCleanup } from 'solid-js'
import { createStore, produce } from 'solid-js/store'
import { useSDK, useSync } from '../client/contexts'
import type { Bus } from '../client/event_bus'
import { lastPathSegment } from '../client/paths'
import { createPersistedStore, StoreKey } from '../client/persisted_store'
import type { QuenraClient } from '../client/quenra_client'
import type { FileContent, ServerEvent } from '../client/types'
import { defineContext } from '../shell/define_context'
import { pushToast } from '../shell/toast'
import type { PushToast } from '../client/platform_types'
import type { SelectedLines } from './diff/line_selection'
import { failureMessage } from '../shell/format_error'
import { fileTab, normalizePath, orderedSelection, pathFromTab, pathsToPrune } from './file_paths'

export interface FileState {
  path: string
  name: string
  loading: boolean
  loaded: boolean
  error?: string
  content?: FileContent
}

export interface FileViewState {
  scrollTop?: number
  scrollLeft?: number
  selectedLines?: SelectedLines | null
}

export const FILE_VIEW_LIMIT = 500

/** Where an earlier version kept the view state: directory + "/file" (+ "/" + session id) + ".v1". */
export function legacyFileViewKey(directory: string, sessionID?: string): string {
  return `${directory}/file${sessionID ? `/${sessionID}` : ''}.v1`
}

export interface FileServiceOptions {
  client: Pick<QuenraClient, 'file' | 'find'>
  /** The working directory as the server reports it; read at each use. */
  root: () => string
  events: Pick<Bus<ServerEvent>, 'on'>
  directory: string
  sessionID?: string
  toast?: PushToast
  platform?: Parameters<typeof createPersistedStore>[2]
}

/** Must run under a reactive owner: the change subscription ends with it. */
export function createFileService(options: FileServiceOptions) {
  const { client, root, events, directory, sessionID, toast = pushToast } = options
  const normalize = (path: string) => normalizePath(path, root())

  const [files, setFiles] = createStore<Record<string, FileState>>({})
  const inflight = new Map<string, Promise<void>>()

  const [view, setView, load, ready] = createPersistedStore(
    StoreKey.scoped(directory, sessionID, 'file-view', [legacyFileViewKey(directory, sessionID)]),
    createStore<{ file: Record<string, FileViewState> }>({ file: {} }),
    options.platform,
  )

  function prune(keep?: string) {
    const doomed = pathsToPrune(Object.keys(view.file), FILE_VIEW_LIMIT, keep)
    if (!doomed.length) return
    setView(
      'file',
      produce((map) => doomed.forEach((path) => delete map[path])),
    )
  }
  void Promise.resolve(load).then(() => prune())

  function loadFile(path: string, loadOptions: { force?: boolean } = {}): Promise<void> {
    const p = normalize(path)
    if (!p) return Promise.resolve()
    if (!files[p]) setFiles(p, { path: p, name: lastPathSegment(p), loading: false, loaded: false })
    if (!loadOptions.force && files[p].loaded) return Promise.resolve()
    const running = inflight.get(p)
    if (running) return running

    batch(() => {
      setFiles(p, 'loading', true)
      setFiles(p, 'error', undefined)
    })
    const request = client.file
      .read({ path: p })
      .then(
        (answer) =>
          batch(() => {
            // Replaced whole: members of the old answer (an encoding) must not linger.
            setFiles(
              p,
              produce((state) => {
                state.content = answer.data
                state.loaded = true
                state.loading = false
              }),
            )
          }),
        (error) => {
          const message = failureMessage(error)
          // What was loaded before stays: a failed reload never takes the shown contents away.
          batch(() => {
            setFiles(p, 'loading', false)
            setFiles(p, 'error', message)
          })
          toast({ variant: 'error', title: 'Failed to load file', description: message })
        },
      )
      .finally(() => inflight.delete(p))
    inflight.set(p, request)
    return request
  }

  const unsubscribe = events.on('file.watcher.updated', (event) => {
    const file = (event.properties as { file?: unknown } | undefined)?.file
    if (typeof file !== 'string') return
    const p = normalize(file)
    if (!p || p.startsWith('.git/')) return
    if (files[p]) void loadFile(p, { force: true })
  })
  onCleanup(unsubscribe)

  function setViewValue<K extends keyof FileViewState>(path: string, key: K, value: FileViewState[K]) {
    const p = normalize(path)
    if (view.file[p]?.[key] === value) return
    setView(
      'file',
      produce((map) => void (map[p] = { ...map[p], [key]: value })),
    )
    prune(p)
  }

  async function search(query: string, dirs: boolean): Promise<string[]> {
    const answer = await client.find.files({ query, dirs: dirs ? 'true' : 'false' })
    return (answer.data ?? []).map(normalize)
  }

  return {
    ready,
    normalize,
    tab: (path: string) => fileTab(normalize(path)),
    pathFromTab: (tab: string) => pathFromTab(tab, root()),
    get: (path: string): FileState | undefined => files[normalize(path)],
    load: loadFile,
    scrollTop: (path: string) => view.file[normalize(path)]?.scrollTop,
    scrollLeft: (path: string) => view.file[normalize(path)]?.scrollLeft,
    selectedLines: (path: string) => view.file[normalize(path)]?.selectedLines ?? undefined,
    setScrollTop: (path: string, top: number) => setViewValue(path, 'scrollTop', top),
    setScrollLeft: (path: string, left: number) => setViewValue(path, 'scrollLeft', left),
    setSelectedLines(path: string, selection: SelectedLines | null | undefined) {
      const p = normalize(path)
      const value = selection ? orderedSelection(selection) : null
      // Replaced whole: a side of the old selection must not linger in the new one.
      setView(
        'file',
        produce((map) => void (map[p] = { ...map[p], selectedLines: value })),
      )
      prune(p)
    },
    searchFiles: (query: string) => search(query, false),
    searchFilesAndDirectories: (query: string) => search(query, true),
  }
}

export type FileService = ReturnType<typeof createFileService>

const FileContext = defineContext({
  name: 'File',
  init: () => {
    const sdk = useSDK()
    const sync = useSync()
    return createFileService({
      client: sdk.client,
      root: () => sync.data.path.directory,
      events: sdk.event,
      directory: sdk.directory,
      sessionID: useParams<{ id?: string }>().id,
    })
  },
})

export const FileProvider = FileContext.provider
export const useFile = FileContext.use
