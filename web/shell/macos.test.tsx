import { cleanup, render } from '@solidjs/testing-library'
import { afterEach, describe, expect, it, vi } from 'vitest'
import type { MenuItemSpec } from './desktop_services'
import { fakeServices } from './fake_services'
import { installMacMenu, WindowDragBar } from './macos'

afterEach(cleanup)

const action = (items: MenuItemSpec[], text: string) => {
  const item = items.find((i) => 'text' in i && i.text === text)
  return item as Extract<MenuItemSpec, { text: string }>
}

describe('macOS-only parts', () => {
  it.each([
    ['linux', false],
    ['windows', false],
    ['macos', true],
  ])('on %s: drag bar and menu %s', async (os, present) => {
    const { services } = fakeServices(os)
    const { container } = render(() => <WindowDragBar services={services} />)
    expect(container.querySelector('[data-component="window-drag-bar"]') !== null).toBe(present)
    await installMacMenu(services, true, async () => {})
    expect(services.menu.setAppMenu).toHaveBeenCalledTimes(present ? 1 : 0)
  })

  it('builds the two submenus; "Check For Updates..." follows the updater flag', async () => {
    const { services } = fakeServices('macos')
    const flow = vi.fn(async () => {})
    await installMacMenu(services, false, flow)
    const [app, edit] = services.menu.setAppMenu.mock.calls[0][0]
    expect([app.text, edit.text]).toEqual(['Quenra', 'Edit'])
    expect(app.items.map((i) => ('standard' in i ? i.standard : i.text))).toEqual([
      'about',
      'Check For Updates...',
      'Install CLI...',
      'separator',
      'hide',
      'hide-others',
      'show-all',
      'separator',
      'quit',
    ])
    expect(edit.items.map((i) => ('standard' in i ? i.standard : i.text))).toEqual([
      'undo',
      'redo',
      'separator',
      'cut',
      'copy',
      'paste',
      'select-all',
    ])
    const check = action(app.items, 'Check For Updates...')
    expect(check.enabled).toBe(false)
    check.action()
    expect(flow).toHaveBeenCalledOnce()
  })

  it.each([
    [
      'success',
      undefined,
      ["CLI installed to /usr/local/bin/quenra\n\nRestart your terminal to use the 'quenra' command.", { title: 'CLI Installed' }],
    ],
    [
      'failure',
      'CLI installation is only supported on macOS & Linux',
      ['Failed to install CLI: CLI installation is only supported on macOS & Linux', { title: 'Installation Failed' }],
    ],
  ])('"Install CLI..." reports %s in a message dialog', async (_name, failure, message) => {
    const { services } = fakeServices('macos')
    if (failure) services.host.installCli.mockRejectedValue(failure)
    await installMacMenu(services, true, async () => {})
    action(services.menu.setAppMenu.mock.calls[0][0][0].items, 'Install CLI...').action()
    await vi.waitFor(() => expect(services.dialog.message).toHaveBeenCalledWith(...message))
  })
})
