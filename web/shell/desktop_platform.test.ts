import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it, vi } from 'vitest'
import { createDesktopPlatform } from './desktop_platform'
import { fakeServices, fakeStore } from './fake_services'

function setup(os = 'linux') {
  const fake = fakeServices(os)
  const target = new EventTarget()
  const platform = createDesktopPlatform({ services: fake.services, updaterEnabled: true, target: target as unknown as Window })
  return { ...fake, target, platform }
}

describe('DesktopPlatform', () => {
  it('opens pickers with their default titles', async () => {
    const { services, platform } = setup()
    await platform.openDirectoryPickerDialog!()
    await platform.openFilePickerDialog!({ multiple: true, title: 'Attach' })
    await platform.saveFilePickerDialog!({ defaultPath: '/tmp/a.txt' })
    expect(services.dialog.open.mock.calls).toEqual([
      [{ directory: true, multiple: false, title: 'Choose a folder' }],
      [{ directory: false, multiple: true, title: 'Attach' }],
    ])
    expect(services.dialog.save).toHaveBeenCalledWith({ title: 'Save file', defaultPath: '/tmp/a.txt' })
    const released = readFileSync(join(process.cwd(), '..', 'VERSION'), 'utf8').trim()
    expect([platform.platform, platform.version]).toEqual(['desktop', released])
  })

  it('openLink asks the shell service and hands its refusal only to a caller that waits', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { services, platform } = setup()
    services.shell.open.mockRejectedValue('Not allowed to open url https://kor.example/')
    void platform.openLink('https://kor.example/')
    await expect(platform.openLink('https://kor.example/')).rejects.toThrow('Not allowed to open url https://kor.example/')
    expect(services.shell.open).toHaveBeenCalledWith('https://kor.example/')
  })

  it('flushes writes still inside the write-behind window on pagehide and before a restart', async () => {
    const { services, platform, target } = setup()
    const { handle } = fakeStore()
    services.store.load.mockResolvedValue(handle)
    await platform.storage('quenra.global.dat').setItem('layout', '{}')
    target.dispatchEvent(new Event('pagehide'))
    await vi.waitFor(() => expect(handle.set).toHaveBeenCalledWith('layout', '{}'))

    await platform.storage().setItem('late', 'x')
    await platform.restart()
    expect(handle.set).toHaveBeenCalledWith('late', 'x')
    expect(handle.set.mock.invocationCallOrder.at(-1)!).toBeLessThan(services.process.restart.mock.invocationCallOrder[0])
  })
})
