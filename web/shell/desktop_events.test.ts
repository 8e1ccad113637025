import { afterEach, describe, expect, it, vi } from 'vitest'
import { parseAuthCallback, registerDesktopEvents } from './desktop_events'
import { fakeServices } from './fake_services'

function record(...names: string[]) {
  const seen: [string, unknown][] = []
  const off = names.map((name) => {
    const fn = (e: Event) => seen.push([name, (e as CustomEvent).detail])
    window.addEventListener(name, fn)
    return () => window.removeEventListener(name, fn)
  })
  return { seen, stop: () => off.forEach((f) => f()) }
}

describe('deep-link acceptance', () => {
  it.each([
    ['zelvo://auth/callback?code=abc&state=xyz', { code: 'abc', state: 'xyz' }],
    ['zelvo://auth/callback?code=abc', { code: 'abc' }],
    ['zelvo://auth/callback?state=xyz', undefined],
    ['zelvo://auth/callback?code=&state=xyz', undefined],
    ['zelvo://other/callback?code=abc', undefined],
    ['zelvo://auth/other?code=abc', undefined],
    ['zelvo://auth/callback/?code=abc', undefined],
    ['https://auth/callback?code=abc', undefined],
    ['not a url', undefined],
  ])('%s', (text, expected) => {
    expect(parseAuthCallback(text)).toEqual(expected)
  })
})

describe('desktop event wiring', () => {
  let stop = () => {}
  afterEach(() => stop())

  it('turns drops and deep links from both sources into page events', async () => {
    const { services, emit } = fakeServices()
    const rec = record('zelvo:file-drop', 'zelvo:drag-enter', 'zelvo:drag-leave', 'zelvo:auth-callback')
    stop = rec.stop
    registerDesktopEvents(services)
    await Promise.resolve()

    emit('drag', { type: 'enter', paths: ['/a'] })
    emit('drag', { type: 'over' })
    emit('drag', { type: 'drop', paths: ['/a', '/b'] })
    emit('drag', { type: 'drop', paths: [] })
    emit('drag', { type: 'drop' })
    emit('drag', { type: 'leave' })
    emit('deep-link', ['zelvo://auth/callback?code=1', 'zelvo://auth/callback', 'zelvo://auth/callback?code=2&state=s'])
    emit('deep-link-cli', 'zelvo://auth/callback?code=3')

    expect(rec.seen).toEqual([
      ['zelvo:drag-enter', null],
      ['zelvo:file-drop', { path: '/a' }],
      ['zelvo:file-drop', { path: '/b' }],
      ['zelvo:drag-leave', null],
      ['zelvo:auth-callback', { code: '1' }],
      ['zelvo:auth-callback', { code: '2', state: 's' }],
      ['zelvo:auth-callback', { code: '3' }],
    ])
  })

  it('logs a failed deep-link registration and goes on', async () => {
    const { services, emit } = fakeServices()
    services.deepLink.onOpenUrl.mockRejectedValue('unsupported')
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const rec = record('zelvo:auth-callback')
    stop = () => {
      rec.stop()
      error.mockRestore()
    }
    registerDesktopEvents(services)
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith('[DeepLink] Failed to register macOS handler:', 'unsupported'))
    emit('deep-link-cli', 'zelvo://auth/callback?code=x')
    expect(rec.seen).toHaveLength(1)
  })

  it('stops the legacy wheel event at the mount element without preventing it', () => {
    const { services } = fakeServices()
    const root = document.createElement('div')
    document.body.append(root)
    const above = vi.fn()
    document.body.addEventListener('mousewheel', above)
    registerDesktopEvents(services, root)
    const event = new Event('mousewheel', { bubbles: true, cancelable: true })
    root.dispatchEvent(event)
    expect(above).not.toHaveBeenCalled()
    expect(event.defaultPrevented).toBe(false)
    root.remove()
  })
})
