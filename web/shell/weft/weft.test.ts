import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import * as dialog from './dialog'
import * as event from './event'
import * as http from './http'
import * as process from './process'
import * as shell from './shell'
import { Store } from './store'
import * as updater from './updater'
import * as win from './window'

type Call = [string, Record<string, unknown>]

describe('weft service wrappers', () => {
  let calls: Call[]
  let answers: Record<string, unknown>
  let listeners: [string, (e: unknown) => void][]
  let unlistened: string[]

  beforeEach(() => {
    calls = []
    answers = {}
    listeners = []
    unlistened = []
    ;(globalThis as Record<string, unknown>).__WEFT__ = {
      core: {
        invoke: vi.fn(async (cmd: string, args: Record<string, unknown>) => {
          calls.push([cmd, args])
          return answers[cmd] ?? null
        }),
      },
      event: {
        listen: vi.fn(async (name: string, handler: (e: unknown) => void) => {
          listeners.push([name, handler])
          return () => unlistened.push(name)
        }),
      },
    }
  })
  afterEach(() => {
    delete (globalThis as Record<string, unknown>).__WEFT__
  })

  it.each<[string, () => Promise<unknown>, Call]>([
    [
      'dialog open',
      () => dialog.open({ directory: true, title: 'Choose a folder' }),
      ['plugin:dialog|open', { options: { directory: true, title: 'Choose a folder' } }],
    ],
    ['dialog ask', () => dialog.ask('Install?', { title: 'Update' }), ['plugin:dialog|ask', { message: 'Install?', title: 'Update' }]],
    ['shell open', () => shell.open('https://example.com'), ['plugin:shell|open', { path: 'https://example.com' }]],
    ['window focus query', () => win.isFocused(), ['plugin:window|is_focused', { label: 'main' }]],
    ['set theme', () => win.setTheme(null), ['plugin:window|set_theme', { label: 'main', value: null }]],
    ['fetch cancel', () => http.fetchCancel(3), ['plugin:http|fetch_cancel', { rid: 3 }]],
    ['restart', () => process.relaunch(), ['plugin:process|restart', {}]],
    [
      'emit to',
      () => event.emitTo('main', 'x', 1),
      ['plugin:event|emit_to', { target: { kind: 'AnyLabel', label: 'main' }, event: 'x', payload: 1 }],
    ],
  ])('%s sends the right command', async (_name, run, expected) => {
    await run()
    expect(calls).toEqual([expected])
  })

  it('store reads distinguish a missing key from a stored null', async () => {
    answers['plugin:store|load'] = 7
    const store = await Store.load('settings.dat')
    answers['plugin:store|get'] = [null, true]
    expect(await store.get('a')).toBeNull()
    answers['plugin:store|get'] = [null, false]
    expect(await store.get('b')).toBeUndefined()
    expect(calls.at(-1)).toEqual(['plugin:store|get', { rid: 7, key: 'b' }])
  })

  it('listens through the page-side event registry and unlistens', async () => {
    const got: unknown[] = []
    const unlisten = await event.listen<{ paths: string[] }>(event.DRAG_DROP, (e) => got.push(e.payload.paths))
    listeners[0][1]({ event: 'weft://drag-drop', id: 1, payload: { paths: ['/a'] } })
    unlisten()
    expect(listeners[0][0]).toBe('weft://drag-drop')
    expect(got).toEqual([['/a']])
    expect(unlistened).toEqual(['weft://drag-drop'])
  })

  it('updater check wraps a found update and maps none to null', async () => {
    expect(await updater.check()).toBeNull()
    answers['plugin:updater|check'] = { rid: 2, currentVersion: '1.1.65', version: '1.2.0', date: null, body: null }
    const update = await updater.check()
    expect(update?.version).toBe('1.2.0')
    await update?.downloadAndInstall()
    expect(calls.at(-1)).toEqual(['plugin:updater|download_and_install', { rid: 2 }])
  })

  it("base64 body helpers round-trip every byte value, with or without the engine's decoder", () => {
    const bytes = Uint8Array.from({ length: 256 }, (_, i) => i)
    expect(http.base64ToBytes(http.bytesToBase64(bytes))).toEqual(bytes)

    const engine = vi.fn((data: string) => Uint8Array.from(atob(data), (c) => c.charCodeAt(0)))
    Object.defineProperty(Uint8Array, 'fromBase64', { value: engine, configurable: true })
    try {
      expect(http.base64ToBytes(http.bytesToBase64(bytes))).toEqual(bytes)
      expect(engine).toHaveBeenCalledTimes(1)
    } finally {
      delete (Uint8Array as unknown as { fromBase64?: unknown }).fromBase64
    }
  })

  it('rejects with advice when the page runs outside the app', async () => {
    delete (globalThis as Record<string, unknown>).__WEFT__
    await expect(shell.open('https://example.com')).rejects.toMatch(/open this page in the Korth app/)
  })
})
