import { mkdtempSync, rmSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import type { WebDriver } from 'selenium-webdriver'
import { By } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type AppSession, launchApp, PATIENT } from './harness'

// The kit gallery in the real window, in light and dark, and a chosen theme across a restart.
// Both runs share one data folder so the webview's local storage survives the restart.
describe('kit gallery and themes', () => {
  let dataHome: string
  let app: AppSession | undefined

  const launch = () => launchApp({ env: { XDG_DATA_HOME: dataHome } })

  async function openGallery(driver: WebDriver) {
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
    await driver.executeScript(`location.hash = '#/kit-gallery'; location.reload()`)
    await driver.wait(() => driver.executeScript<boolean>(`return !!document.querySelector('[data-component="kit-gallery"]')`), PATIENT)
  }

  const rootState = (driver: WebDriver) =>
    driver.executeScript<{ theme: string; scheme: string; background: string; preload: boolean; themeStyle: boolean }>(`
      const root = document.documentElement
      return {
        theme: root.dataset.theme,
        scheme: root.dataset.colorScheme,
        background: getComputedStyle(document.querySelector('main') ?? document.body).backgroundColor,
        preload: !!document.getElementById('qn-theme-preload'),
        themeStyle: !!document.getElementById('qn-theme'),
      }`)

  beforeAll(() => {
    dataHome = mkdtempSync(path.join(os.tmpdir(), 'korth-e2e-theme-'))
  })
  afterAll(async () => {
    await app?.close()
    rmSync(dataHome, { recursive: true, force: true })
  })

  it('shows every kit component in light and dark', async () => {
    app = await launch()
    const { driver } = app
    await openGallery(driver)
    const sections = await driver.executeScript<string[]>(
      `return [...document.querySelectorAll('[data-gallery-section]')].map((s) => s.dataset.gallerySection)`,
    )
    expect(sections).toContain('Buttons')
    expect(sections).toContain('Provider icons')

    const looks: Record<string, string> = {}
    for (const scheme of ['light', 'dark']) {
      await driver.findElement(By.css(`[data-gallery-scheme="${scheme}"]`)).click()
      await driver.wait(async () => (await rootState(driver)).scheme === scheme, PATIENT)
      const state = await rootState(driver)
      expect(state.theme).toBe('qn-1')
      looks[scheme] = state.background
      await app.screenshot(`ui-gallery-${scheme}`)
    }
    expect(looks.light).not.toBe(looks.dark)
  })

  it('keeps a chosen theme across a restart and paints it before the modules run', async () => {
    const { driver } = app!
    await driver.findElement(By.css('[data-component="select"] [data-slot="select-select-trigger"]')).click()
    const option = await driver.wait(async () => {
      const items = await driver.findElements(By.css('[data-slot="select-select-item"]'))
      for (const item of items) if ((await item.getText()).trim() === 'Dracula') return item
      return undefined
    }, PATIENT)
    await option!.click()
    await driver.wait(async () => (await rootState(driver)).theme === 'dracula', PATIENT)
    const chosen = await rootState(driver)
    expect(await driver.executeScript(`return localStorage.getItem('quenra-theme-id')`)).toBe('dracula')
    // Closing right after the change keeps it: the app writes local storage on its way out.
    await app!.close()
    app = undefined

    app = await launch()
    const next = app.driver
    await next.wait(async () => (await next.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
    await next.wait(() => next.executeScript<boolean>(`return document.getElementById('root')?.childElementCount > 0`), PATIENT)
    // The start-up script in the page shell paints the stored theme before any module runs; by the
    // time the page has content the Theme context may already have taken over from it.
    expect(await next.executeScript(`return !!document.getElementById('qn-theme-preload-script')`)).toBe(true)
    await next.wait(async () => (await rootState(next)).theme === 'dracula', PATIENT)
    expect(await rootState(next)).toMatchObject({ theme: 'dracula', scheme: 'dark' })
    expect(await next.executeScript(`return getComputedStyle(document.documentElement).getPropertyValue('--background-base').trim()`)).toBe(
      '#14151f',
    )

    await openGallery(next)
    const later = await rootState(next)
    expect(later).toMatchObject({ theme: 'dracula', scheme: 'dark', preload: false, themeStyle: true })
    expect(later.background).toBe(chosen.background)
    await app.screenshot('ui-gallery-dracula-after-restart')
  })
})
