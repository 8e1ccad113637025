import { createRoot } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { createBus } from '../client/event_bus'
import { fakeServer } from '../client/fake_server'
import { workspaceStoreFile } from '../client/persisted_store'
import { memoryPlatform } from '../client/test_platform'
import type { ServerEvent } from '../client/types'
import { createFileService, FILE_VIEW_LIMIT } from './file'
import { fileTab, lineSelectionRange, normalizePath, pathFromTab } from './file_paths'

afterEach(() => vi.unstubAllGlobals())

const root = '/home/u/proj'

describe('file paths', () => {
  it.each([
    ['/home/u/proj/src/a.ts', root],
    ['file:///home/u/proj/src/a.ts', root],
    ['./src/a.ts', root],
    ['/src/a.ts', root],
    ['file://src/a.ts#L10', root],
    ['src/a.ts#L10', root],
    ['/home/u/proj/src/a.ts#L3-L9', root],
    ['file:///home/u/proj/src/a.ts?line=3#x', root],
    ['/home/u/proj/src/a.ts', `${root}/`],
    ['/home/u/projsrc/a.ts', root],
  ])('%s with root %s is src/a.ts', (input, rootDir) => {
    expect(normalizePath(input, rootDir)).toBe('src/a.ts')
  })

  it.each(['q"uote.txt', 'line\nfeed.txt', 'a]b.txt', 'back\\slash.txt', '#hash.txt', 'a#b?c.txt', '100%.txt', 'a%23b.txt'])(
    'takes the file name %j as it is and gets it back whole from its tab',
    (name) => {
      expect(normalizePath(name, root)).toBe(name)
      expect(normalizePath(`${root}/${name}`, root)).toBe(name)
      expect(pathFromTab(fileTab(name), root)).toBe(name)
      expect(fileTab(normalizePath(fileTab(name), root))).toBe(fileTab(name))
    },
  )

  it('leaves ".." and other separators alone, and turns tabs back into paths', () => {
    expect(normalizePath('../x\\y.ts', root)).toBe('../x\\y.ts')
    expect(fileTab('src/a.ts')).toBe('file://src/a.ts')
    expect(pathFromTab('file://src/a.ts', root)).toBe('src/a.ts')
    expect(pathFromTab('review', root)).toBeUndefined()
    expect(lineSelectionRange({ start: 12, end: 5 })).toEqual({ startLine: 5, startChar: 0, endLine: 12, endChar: 0 })
  })
})

interface Setup {
  read?: (path: string) => unknown
  stored?: Record<string, unknown>
}

async function files(setup: Setup = {}) {
  const reads: string[] = []
  const server = fakeServer({
    'GET /file/content': (_request: Request, url: URL) => {
      const path = url.searchParams.get('path')!
      reads.push(path)
      return setup.read ? setup.read(path) : { type: 'text', content: `contents of ${path}`, mimeType: 'text/plain' }
    },
    'GET /find/file': (_request: Request, url: URL) => [`${root}/src/${url.searchParams.get('dirs')}.ts`, 'lib/'],
  })
  const toast = vi.fn()
  const bus = createRoot(() => createBus<ServerEvent>())
  const platform = memoryPlatform(
    setup.stored ? { [workspaceStoreFile(root)]: { 'workspace:file-view': JSON.stringify({ file: setup.stored }) } } : {},
  )
  const service = createRoot(() =>
    createFileService({ client: server.sdk.client, root: () => root, events: bus, directory: root, toast, platform }),
  )
  await vi.waitFor(() => expect(service.ready()).toBe(true))
  const changed = (file: string) =>
    bus.emit('file.watcher.updated', { type: 'file.watcher.updated', properties: { file, event: 'change' } })
  return { service, reads, toast, changed, platform }
}

describe('File', () => {
  it('makes one request for loads of the same file that overlap, and shares its promise', async () => {
    let release!: (value: unknown) => void
    const { service, reads } = await files({ read: () => new Promise((r) => (release = r)) })
    const first = service.load(`${root}/src/a.ts`)
    const second = service.load('./src/a.ts')
    expect(second).toBe(first)
    expect(service.get('src/a.ts')).toMatchObject({ path: 'src/a.ts', name: 'a.ts', loading: true, loaded: false })
    await vi.waitFor(() => expect(reads).toEqual(['src/a.ts']))
    release({ type: 'text', content: 'x' })
    await first
    expect(service.get('src/a.ts')).toMatchObject({ loading: false, loaded: true, content: { content: 'x' } })
    await service.load('src/a.ts')
    expect(reads).toHaveLength(1)
  })

  it('reloads a loaded file on a change event, but not files under .git or files never asked for', async () => {
    const { service, reads, changed } = await files()
    await service.load('src/a.ts')
    changed(`${root}/src/a.ts`)
    changed(`${root}/.git/index`)
    changed(`${root}/src/other.ts`)
    await vi.waitFor(() => expect(reads).toEqual(['src/a.ts', 'src/a.ts']))
    await new Promise((r) => setTimeout(r, 10))
    expect(reads).toEqual(['src/a.ts', 'src/a.ts'])
    expect(service.get('src/other.ts')).toBeUndefined()
  })

  it('keeps the loaded contents when a reload fails, and shows the failure', async () => {
    let fail = false
    const { service, toast } = await files({
      read: (path) =>
        fail
          ? Response.json({ name: 'UnknownError', data: { message: `File "${path}" does not exist.` } }, { status: 404 })
          : { type: 'text', content: 'v1' },
    })
    await service.load('a.md')
    fail = true
    await service.load('a.md', { force: true })
    expect(service.get('a.md')).toMatchObject({
      loading: false,
      loaded: true,
      error: 'File "a.md" does not exist.',
      content: { content: 'v1' },
    })
    expect(toast).toHaveBeenCalledWith({ variant: 'error', title: 'Failed to load file', description: 'File "a.md" does not exist.' })
  })

  it('tries a file that never loaded again on the next load', async () => {
    let fail = true
    const { service, reads } = await files({ read: () => (fail ? new Error('offline') : { type: 'text', content: 'ok' }) })
    await service.load('b.md')
    expect(service.get('b.md')).toMatchObject({ loading: false, loaded: false, error: 'offline' })
    fail = false
    await service.load('b.md')
    expect(service.get('b.md')).toMatchObject({ loaded: true, content: { content: 'ok' } })
    expect(service.get('b.md')!.error).toBeUndefined()
    expect(reads).toHaveLength(2)
  })

  it('replaces the contents whole, so a binary file that turned to text loses its encoding', async () => {
    let answer: unknown = { type: 'text', content: 'iVBOR', encoding: 'base64', mimeType: 'image/png' }
    const { service } = await files({ read: () => answer })
    await service.load('pic.png')
    answer = { type: 'text', content: 'now text', mimeType: 'text/plain' }
    await service.load('pic.png', { force: true })
    expect(service.get('pic.png')!.content).toEqual({ type: 'text', content: 'now text', mimeType: 'text/plain' })
  })

  it.each([
    ['upwards on one side', { start: 12, end: 5, side: 'deletions' }, { start: 5, end: 12, side: 'deletions' }],
    [
      'upwards across sides',
      { start: 12, end: 5, side: 'deletions', endSide: 'additions' },
      { start: 5, end: 12, side: 'additions', endSide: 'deletions' },
    ],
    ['downwards', { start: 3, end: 4, side: 'additions' }, { start: 3, end: 4, side: 'additions' }],
  ] as const)('stores a selection made %s in order', async (_name, selection, stored) => {
    const { service } = await files()
    service.setSelectedLines(`${root}/x.ts`, { start: 1, end: 2, side: 'additions', endSide: 'deletions' })
    service.setSelectedLines('x.ts', { ...selection })
    expect(service.selectedLines('./x.ts')).toEqual(stored)
    service.setSelectedLines('x.ts', undefined)
    expect(service.selectedLines('x.ts')).toBeUndefined()
  })

  it('keeps at most 500 paths, never the one just written, and writing a path again keeps its place', async () => {
    const stored = Object.fromEntries(Array.from({ length: FILE_VIEW_LIMIT + 2 }, (_, i) => [`f${i}`, { scrollTop: i }]))
    const { service, platform } = await files({ stored })
    const kept = () => Object.keys(JSON.parse(platform.files[workspaceStoreFile(root)]['workspace:file-view']).file)
    // Pruned once on load.
    await vi.waitFor(() => expect(kept()).toHaveLength(FILE_VIEW_LIMIT))
    expect(kept()[0]).toBe('f2')
    service.setScrollTop('f2', 99)
    expect(kept()[0]).toBe('f2')
    service.setScrollLeft('new.ts', 7)
    expect(kept()).toHaveLength(FILE_VIEW_LIMIT)
    expect(kept()[0]).toBe('f3')
    expect(kept().at(-1)).toBe('new.ts')
    // Written again, the oldest path kept its place, so it was the one to go.
    expect([service.scrollTop('f2'), service.scrollTop('f3'), service.scrollLeft('new.ts')]).toEqual([undefined, 3, 7])
  })

  it('searches files, with or without folders, as relative paths', async () => {
    const { service } = await files()
    expect(await service.searchFiles('a')).toEqual(['src/false.ts', 'lib/'])
    expect(await service.searchFilesAndDirectories('a')).toEqual(['src/true.ts', 'lib/'])
  })
})
