// The framework's service page scripts (framework/page/*.js) as the webview runs them.
import { afterEach, beforeEach, describe, expect, it, type Mock, vi } from 'vitest'

const scripts = import.meta.glob<string>('../../../framework/page/*.js', { query: '?raw', import: 'default', eager: true })
const services = [
  ['clipboard-manager', 'clipboardManager'],
  ['deep-link', 'deepLink'],
  ['dialog', 'dialog'],
  ['http', 'http'],
  ['notification', 'notification'],
  ['opener', 'opener'],
  ['os', 'os'],
  ['process', 'process'],
  ['shell', 'shell'],
  ['store', 'store'],
  ['updater', 'updater'],
  ['window-state', 'windowState'],
] as const
const run = (file: string) => window.eval(scripts[`../../../framework/page/${file}.js`])

type Win = Record<string, unknown>
// The core script's helper that the service scripts add their APIs through, taken from a core API
// built on a stand-in window (the real one's would be fixed for good).
const standIn: Win = {}
new Function('window', scripts['../../../framework/page/core.js'])(standIn)
const defineService = (standIn.__WEFT__ as Win).defineService
let linkScriptInstalled = false // it listens on the document, which outlives each test

describe('service page scripts', () => {
  let invoke: Mock<(cmd: string, args?: unknown) => Promise<unknown>>
  let handlers: Map<string, (e: unknown) => void>
  const originalNotification = (window as unknown as Win).Notification

  beforeEach(() => {
    handlers = new Map()
    invoke = vi.fn(async (cmd: string) => (cmd === 'plugin:notification|notify' ? 7 : cmd === 'plugin:store|load' ? 3 : null))
    const weft = {
      // Delegates, so listeners installed by an earlier test reach this test's mock.
      core: { invoke: (cmd: string, args?: unknown) => invoke(cmd, args) },
      event: { listen: async (name: string, h: (e: unknown) => void) => (handlers.set(name, h), () => undefined) },
    }
    Object.defineProperty(weft, 'defineService', { value: defineService })
    Object.defineProperty(window, '__WEFT__', { value: weft, configurable: true })
  })
  afterEach(() => {
    delete (window as unknown as Win).__WEFT__
    Object.defineProperty(window, 'Notification', { value: originalNotification, writable: true, configurable: true })
    document.body.innerHTML = ''
  })

  it('do nothing on a page without the framework object', () => {
    delete (window as unknown as Win).__WEFT__
    for (const [file] of services) expect(() => run(file)).not.toThrow()
    expect((window as unknown as Win).__WEFT__).toBeUndefined()
  })

  it('each add one enumerable, read-only member', () => {
    for (const [file] of services) run(file)
    const weft = (window as unknown as Win).__WEFT__ as Win
    expect(Object.keys(weft).slice(2)).toEqual(services.map(([, member]) => member))
    for (const [, member] of services) {
      const before = weft[member]
      expect(() => {
        'use strict'
        weft[member] = {}
      }).toThrow()
      expect(weft[member]).toBe(before)
      expect(Object.isFrozen(before)).toBe(true)
    }
  })

  it('name the commands of their service', async () => {
    for (const [file] of services) run(file)
    invoke.mockClear() // the Notification's start-up permission query
    const weft = (window as unknown as Win).__WEFT__ as Record<string, Record<string, (...a: unknown[]) => Promise<unknown>>>
    await weft.shell.open('https://example.com')
    const store = (await weft.store.load('settings.dat')) as { set(k: string, v: unknown): Promise<void> }
    await store.set('k', 1)
    await weft.dialog.ask('Sure?', 'Title')
    expect(invoke.mock.calls).toEqual([
      ['plugin:shell|open', { path: 'https://example.com' }],
      ['plugin:store|load', { path: 'settings.dat', options: {} }],
      ['plugin:store|set', { rid: 3, key: 'k', value: 1 }],
      ['plugin:dialog|ask', { message: 'Sure?', title: 'Title' }],
    ])
  })

  it.each([
    ['a new-window web link', '<a href="https://example.com/x" target="_blank">x</a>', {}, true],
    ['a Ctrl-click on a mail link', '<a href="mailto:a@example.com">x</a>', { ctrlKey: true }, true],
    ['a Shift-click on a phone link', '<a href="tel:+84123">x</a>', { shiftKey: true }, true],
    ['a plain same-window link', '<a href="https://example.com/x">x</a>', {}, false],
    ['a new-window file link', '<a href="file:///etc/passwd" target="_blank">x</a>', {}, false],
    ['a middle click', '<a href="https://example.com/x" target="_blank">x</a>', { button: 1 }, false],
  ])('link clicks: %s goes to the opener: %s', (_name, html, init, opened) => {
    if (!linkScriptInstalled) run('opener_links')
    linkScriptInstalled = true
    document.body.innerHTML = html
    const link = document.querySelector('a')!
    const click = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init })
    link.dispatchEvent(click)
    expect(invoke.mock.calls.length > 0).toBe(opened)
    expect(click.defaultPrevented).toBe(opened)
    if (opened) expect(invoke.mock.calls[0][0]).toBe('plugin:opener|open_url')
  })

  it('installs a Notification whose click reaches the instance', async () => {
    run('notification')
    const N = (window as unknown as Win).Notification as new (t: string, o?: object) => { onclick: (() => void) | null }
    const n = new N('Build finished', { body: 'All tests passed' })
    const clicked = vi.fn()
    n.onclick = clicked
    await vi.waitFor(() =>
      expect(invoke).toHaveBeenCalledWith('plugin:notification|notify', {
        options: { title: 'Build finished', body: 'All tests passed', icon: '' },
      }),
    )
    await new Promise((r) => setTimeout(r, 0))
    handlers.get('notification://clicked')!({ event: 'notification://clicked', id: 1, payload: 7 })
    handlers.get('notification://clicked')!({ event: 'notification://clicked', id: 1, payload: 99 })
    expect(clicked).toHaveBeenCalledTimes(1)
  })
})
