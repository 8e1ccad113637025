import { toaster } from '@kobalte/core/toast'
import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { afterEach, describe, expect, it } from 'vitest'
import { SettingsProvider } from '../client/contexts'
import { memoryPlatform } from '../client/test_platform'
import { DialogProvider } from '../shell/dialog'
import { PlatformProvider, type Platform, type UpdateCheckResult } from '../shell/platform'
import { ToastRegion } from '../shell/toast'
import { KitLanguageBridge, LanguageProvider, ThemeProvider } from '../shell/ui'
import { GeneralSettings } from './settings_general'

async function setup(checkUpdate?: () => Promise<UpdateCheckResult>) {
  // The store layer needs only reads and writes of the memory files.
  const platform = {
    ...memoryPlatform(),
    version: '1.1.65',
    openLink: async () => {},
    ...(checkUpdate ? { checkUpdate, update: async () => {}, restart: async () => {} } : {}),
  } as unknown as Platform
  render(() => (
    <PlatformProvider value={platform}>
      <ThemeProvider>
        <LanguageProvider store={{ read: () => ({ locale: 'en' }), write: () => {} }}>
          <KitLanguageBridge>
            <DialogProvider>
              <ToastRegion />
              <SettingsProvider>
                <GeneralSettings />
              </SettingsProvider>
            </DialogProvider>
          </KitLanguageBridge>
        </LanguageProvider>
      </ThemeProvider>
    </PlatformProvider>
  ))
  await screen.findByText('General')
  return {
    button: () => document.querySelector('[data-action="check-updates"]') as HTMLButtonElement,
    startup: () => document.querySelector('[data-setting="updates.startup"] input') as HTMLInputElement,
  }
}

// Mounting the whole page with its theme and language is slow on a busy machine.
describe('General page: updates', { timeout: 20_000 }, () => {
  afterEach(() => {
    toaster.clear()
    cleanup()
  })

  it.each([
    ['no update', { updateAvailable: false }, ["You're up to date", "You're running the latest version."], []],
    [
      'an update',
      { updateAvailable: true, version: '2.0.0' },
      ['Update available', 'A new version (2.0.0) is now available to install.', 'Install and restart'],
      ["You're up to date"],
    ],
    [
      'a check that failed',
      { updateAvailable: false, error: 'Could not reach the release server' },
      ["Couldn't check for updates", 'Could not reach the release server'],
      ["You're up to date"],
    ],
  ])('"Check now" with %s', async (_name, result, shown, absent) => {
    let answer!: (value: UpdateCheckResult) => void
    const { button } = await setup(() => new Promise((resolve) => (answer = resolve)))
    fireEvent.click(button())
    expect(button().textContent).toBe('Checking...')
    expect(button().disabled).toBe(true)
    answer(result)
    for (const text of shown) expect(await screen.findByText(text)).toBeTruthy()
    for (const text of absent) expect(screen.queryByText(text)).toBeNull()
    expect(button().textContent).toBe('Check now')
    expect(button().disabled).toBe(false)
  })

  it('without an update check the start-up switch and "Check now" are disabled', async () => {
    const { button, startup } = await setup()
    expect(button().disabled).toBe(true)
    expect(startup().disabled).toBe(true)
  })
})
