import { toaster } from '@kobalte/core/toast'
import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { createSignal, Show } from 'solid-js'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { Platform, UpdateCheckResult } from './platform'
import { ToastRegion } from './toast'
import { createUpdateChecks, UPDATE_CHECK_INTERVAL_MS } from './update_checks'

const t = (key: string, params?: Record<string, string>) => (params ? `${key}:${params.version}` : key)

function setup(o: { startup?: boolean; result?: UpdateCheckResult } = {}) {
  const [startup, setStartup] = createSignal<boolean | undefined>(o.startup ?? true)
  const [mounted, setMounted] = createSignal(true)
  const platform = {
    platform: 'desktop',
    openLink: async () => {},
    notify: async () => {},
    checkUpdate: vi.fn(async (): Promise<UpdateCheckResult> => o.result ?? { updateAvailable: true, version: '2.0.0' }),
    update: vi.fn(async () => {}),
    restart: vi.fn(async () => {}),
  } satisfies Platform
  const Shell = () => {
    createUpdateChecks({ platform, startup, t })
    return null
  }
  render(() => (
    <>
      <ToastRegion />
      <Show when={mounted()}>
        <Shell />
      </Show>
    </>
  ))
  return { platform, setStartup, setMounted }
}

const updateToasts = () => screen.queryAllByText('toast.update.title')

describe('periodic update check', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => {
    toaster.clear()
    cleanup()
    vi.useRealTimers()
  })

  it('checks at once and every 600 s, showing one toast per app shell even after "Not yet"', async () => {
    const { platform, setMounted } = setup()
    await vi.advanceTimersByTimeAsync(0)
    expect(platform.checkUpdate).toHaveBeenCalledTimes(1)
    expect(updateToasts()).toHaveLength(1)
    expect(screen.getByText('toast.update.description:2.0.0')).toBeTruthy()
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS * 2)
    expect(platform.checkUpdate).toHaveBeenCalledTimes(3)
    expect(updateToasts()).toHaveLength(1)
    fireEvent.click(screen.getByText('toast.update.action.notYet'))
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS)
    expect(platform.checkUpdate).toHaveBeenCalledTimes(4)
    expect(updateToasts()).toHaveLength(0)
    expect(platform.update).not.toHaveBeenCalled()
    setMounted(false)
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS)
    expect(platform.checkUpdate).toHaveBeenCalledTimes(4)
  })

  it('waits for the setting: off means no check; turning it on checks at once; off stops the timer', async () => {
    const { platform, setStartup } = setup({ startup: false })
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS)
    expect(platform.checkUpdate).not.toHaveBeenCalled()
    setStartup(true)
    await vi.advanceTimersByTimeAsync(0)
    expect(platform.checkUpdate).toHaveBeenCalledTimes(1)
    setStartup(false)
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS)
    expect(platform.checkUpdate).toHaveBeenCalledTimes(1)
  })

  it('no update or a failed check: no toast', async () => {
    setup({ result: { updateAvailable: false, error: 'offline' } })
    await vi.advanceTimersByTimeAsync(0)
    expect(updateToasts()).toHaveLength(0)
  })

  it('"Install and restart" updates then restarts', async () => {
    const { platform } = setup()
    await vi.advanceTimersByTimeAsync(0)
    fireEvent.click(screen.getByText('toast.update.action.installRestart'))
    await vi.advanceTimersByTimeAsync(0)
    expect(platform.update.mock.invocationCallOrder[0]).toBeLessThan(platform.restart.mock.invocationCallOrder[0])
  })

  it('a failed install shows an error toast and does not restart', async () => {
    const { platform } = setup()
    platform.update.mockRejectedValue(new Error('signature mismatch'))
    await vi.advanceTimersByTimeAsync(0)
    fireEvent.click(screen.getByText('toast.update.action.installRestart'))
    await vi.advanceTimersByTimeAsync(0)
    expect(platform.restart).not.toHaveBeenCalled()
    const error = document.querySelector('[data-component="toast"][data-variant="error"]')!
    expect(error.textContent).toContain('signature mismatch')
    expect(error.textContent).not.toContain('[object Object]')
  })
})
