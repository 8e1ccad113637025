import { describe, expect, it, vi } from 'vitest'
import { createNotify, NOTIFICATION_ICON } from './desktop_notify'
import type { PostedNotification } from './desktop_services'
import { fakeServices } from './fake_services'

describe('notify', () => {
  type Case = { focused?: boolean; permission?: NotificationPermission; granted?: boolean; request?: 'denied' | 'fails' }
  it.each<[string, Case]>([
    ['window focused', { focused: true }],
    ['the page permission is denied', { permission: 'denied', request: 'denied' }],
    ['request refused', { granted: false, request: 'denied' }],
    ['request fails', { granted: false, request: 'fails' }],
  ])('posts nothing when %s', async (_case, o) => {
    const { services } = fakeServices()
    services.window.isFocused.mockResolvedValue(o.focused ?? false)
    if (o.permission) services.notification.permission.mockReturnValue(o.permission)
    if (o.granted === false) services.notification.isPermissionGranted.mockResolvedValue(false)
    if (o.request === 'denied') services.notification.requestPermission.mockResolvedValue('denied')
    if (o.request === 'fails') services.notification.requestPermission.mockRejectedValue('no')
    await expect(createNotify(services)('t', 'd')).resolves.toBeUndefined()
    expect(services.notification.post).not.toHaveBeenCalled()
  })

  it('falls back to the document focus when the window service fails', async () => {
    const { services } = fakeServices()
    services.window.isFocused.mockRejectedValue('x')
    vi.spyOn(document, 'hasFocus').mockReturnValue(true)
    await createNotify(services)('t')
    expect(services.notification.post).not.toHaveBeenCalled()
    vi.restoreAllMocks()
  })

  it('posts while unfocused; a click brings the window forward and routes', async () => {
    const { services } = fakeServices()
    const posted: PostedNotification = { onclick: null, close: vi.fn() }
    services.notification.post.mockReturnValue(posted)
    services.window.unminimize.mockRejectedValue('ignored')
    await createNotify(services)('Done', undefined, '/session/abc')
    expect(services.notification.post).toHaveBeenCalledWith('Done', { body: '', icon: NOTIFICATION_ICON })
    // The app's own content, which the host reads for the desktop; never a web address.
    expect(new URL(NOTIFICATION_ICON)).toMatchObject({ origin: location.origin, pathname: '/favicon-96x96.png' })

    const popstate = vi.fn()
    window.addEventListener('popstate', popstate)
    posted.onclick!(new Event('click'))
    window.removeEventListener('popstate', popstate)
    for (const step of ['show', 'unminimize', 'setFocus'] as const) expect(services.window[step]).toHaveBeenCalledOnce()
    expect(location.pathname).toBe('/session/abc')
    expect(popstate).toHaveBeenCalledOnce()
    expect(posted.close).toHaveBeenCalledOnce()
  })

  it('never rejects when posting throws', async () => {
    const { services } = fakeServices()
    services.notification.post.mockImplementation(() => {
      throw new Error('no daemon')
    })
    await expect(createNotify(services)('t')).resolves.toBeUndefined()
  })
})
