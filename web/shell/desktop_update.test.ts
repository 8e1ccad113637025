import { describe, expect, it, vi } from 'vitest'
import { createUpdater } from './desktop_update'
import { fakeServices } from './fake_services'

function setup(o: { enabled?: boolean; os?: string } = {}) {
  const { services } = fakeServices(o.os)
  const calls: string[] = []
  const flushStorage = vi.fn(async () => void calls.push('flush'))
  const handle = {
    version: '1.2.0',
    download: vi.fn(async () => void calls.push('download')),
    install: vi.fn(async () => void calls.push('install')),
  }
  services.host.killSidecar.mockImplementation(async () => void calls.push('kill'))
  services.process.restart.mockImplementation(async () => void calls.push('restart'))
  const updater = createUpdater({ services, updaterEnabled: o.enabled ?? true, flushStorage })
  return { services, updater, handle, calls }
}

describe('checkUpdate, update, restart', () => {
  it('with the updater off, checks nothing and updates nothing', async () => {
    const { services, updater } = setup({ enabled: false })
    expect(await updater.checkUpdate()).toEqual({ updateAvailable: false })
    await updater.update()
    expect(services.updater.check).not.toHaveBeenCalled()
  })

  it('reports a found update and keeps it; a later empty check keeps it', async () => {
    const { services, updater, handle, calls } = setup()
    services.updater.check.mockResolvedValueOnce(handle).mockResolvedValueOnce(null)
    expect(await updater.checkUpdate()).toEqual({ updateAvailable: true, version: '1.2.0' })
    expect(await updater.checkUpdate()).toEqual({ updateAvailable: false })
    await updater.update()
    expect(calls).toEqual(['download', 'flush', 'install'])
  })

  it('a failed check reads as no update but carries the failure', async () => {
    const { services, updater } = setup()
    services.updater.check.mockRejectedValue('network unreachable')
    expect(await updater.checkUpdate()).toEqual({ updateAvailable: false, error: 'network unreachable' })
  })

  it('update before any successful check does nothing', async () => {
    const { updater, calls } = setup()
    await updater.update()
    expect(calls).toEqual([])
  })

  it.each([
    ['download', 'no space'],
    ['install', 'not writable'],
  ] as const)('update rejects when %s fails', async (step, reason) => {
    const { services, updater, handle } = setup()
    services.updater.check.mockResolvedValue(handle)
    handle[step].mockRejectedValue(reason)
    await updater.checkUpdate()
    await expect(updater.update()).rejects.toBe(reason)
  })

  it('on Windows stops the server before installing', async () => {
    const { services, updater, handle, calls } = setup({ os: 'windows' })
    services.updater.check.mockResolvedValue(handle)
    await updater.checkUpdate()
    await updater.update()
    expect(calls).toEqual(['download', 'flush', 'kill', 'install'])
  })

  it('restart flushes storage, stops the server (failure ignored), then relaunches', async () => {
    const { services, updater, calls } = setup()
    services.host.killSidecar.mockImplementation(async () => {
      calls.push('kill')
      throw 'no server'
    })
    await updater.restart()
    expect(calls).toEqual(['flush', 'kill', 'restart'])
  })
})

describe('update dialog flow', () => {
  type Case = { check?: 'fail' | 'none'; download?: 'fail'; answer?: boolean; install?: 'fail' }
  it.each<[string, Case, [string, string] | undefined, string[]]>([
    ['check fails', { check: 'fail' }, ['Failed to check for updates', 'Update Check Failed'], []],
    ['no update', { check: 'none' }, ['You are already using the latest version of ZELVO', 'No Update Available'], []],
    ['download fails', { download: 'fail' }, ['Failed to download update', 'Update Failed'], []],
    ['user declines', { answer: false }, undefined, ['download']],
    ['install fails', { install: 'fail' }, ['Failed to install update', 'Update Failed'], ['download', 'flush']],
    ['installs and relaunches', {}, undefined, ['download', 'flush', 'install', 'kill', 'restart']],
  ])('%s', async (_name, c, message, expected) => {
    const { services, updater, handle, calls } = setup()
    if (c.check === 'fail') services.updater.check.mockRejectedValue('offline')
    else if (c.check !== 'none') services.updater.check.mockResolvedValue(handle)
    if (c.download) handle.download.mockImplementation(async () => Promise.reject('x'))
    if (c.install) handle.install.mockRejectedValue('x')
    services.dialog.ask.mockResolvedValue(c.answer ?? true)
    await updater.runUpdateDialogFlow()
    if (message) expect(services.dialog.message).toHaveBeenCalledWith(message[0], { title: message[1] })
    else expect(services.dialog.message).not.toHaveBeenCalled()
    expect(calls).toEqual(expected)
    if (c.answer !== undefined)
      expect(services.dialog.ask).toHaveBeenCalledWith(
        'Version 1.2.0 of ZELVO has been downloaded, would you like to install it and relaunch?',
        { title: 'Update Downloaded' },
      )
  })
})
