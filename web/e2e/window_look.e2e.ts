import { type ChildProcess, execFileSync, spawn } from 'node:child_process'
import { existsSync, readFileSync, rmSync } from 'node:fs'
import path from 'node:path'
import { afterAll, describe, expect, it } from 'vitest'
import { type AppSession, displayShot, lastingFolders, launchApp, PATIENT, repoRoot, sendX, waitFor } from './harness'

/** "#rrggbb" with no channel above a quarter of full light. */
const isDark = (hex: string) => Math.max(...[1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16))) < 64

// What the window itself shows, apart from the page: its colour before the page paints, and its
// right-click menu.
describe('window look', () => {
  const { home, xdg } = lastingFolders('korth-look-')
  const lookStore = path.join(xdg.XDG_DATA_HOME, 'io.kor.desktop', 'window-look.dat')
  let app: AppSession | undefined

  afterAll(async () => {
    await app?.close()
    rmSync(home, { recursive: true, force: true })
  })

  it('opens in the colour of a stored dark scheme, not white, before the page paints', async () => {
    app = await launchApp({ env: xdg })
    let driver = app.driver
    // The user's stored choice, as the settings keep it; the page applies it when it loads.
    await driver.executeScript(`localStorage.setItem('quenra-color-scheme', 'dark'); location.reload()`)
    await driver.wait(() => driver.executeScript<boolean>(`return document.documentElement.dataset.colorScheme === 'dark'`), 60_000)
    // The start-up script's colours paint until the theme's own arrive; the host keeps the theme's.
    const kept = () => (existsSync(lookStore) ? JSON.parse(readFileSync(lookStore, 'utf8')).background : undefined)
    let stored = ''
    const keptPainted = async () => {
      const painted = await driver.executeScript<string>(`return getComputedStyle(document.documentElement).backgroundColor`)
      stored = `#${painted
        .match(/\d+/g)!
        .slice(0, 3)
        .map((n) => Number(n).toString(16).padStart(2, '0'))
        .join('')}`
      return kept() === stored
    }
    await driver.wait(keptPainted, 60_000).catch(() => {
      throw new Error(`the host never kept the colour the page paints (${stored}); it kept ${kept()}`)
    })
    expect(isDark(stored), stored).toBe(true)
    await app.close()

    // Every colour a corner of the window takes from before it appears until the page has painted.
    // The app starts only once the watcher has read the bare display, so none of its frames are missed.
    let watcher: ChildProcess | undefined
    let seen = ''
    let complaints = ''
    let ended = ''
    const reported = () => seen.split('\n').filter(Boolean)
    try {
      app = await launchApp({
        env: xdg,
        onDisplay: async (display) => {
          watcher = spawn(path.join(repoRoot, 'build/bin/weft-screen-shot'), ['--watch', '20,20'], {
            env: { ...process.env, DISPLAY: display },
            stdio: ['ignore', 'pipe', 'pipe'],
          })
          watcher.stdout!.on('data', (d) => (seen += d))
          watcher.stderr!.on('data', (d) => (complaints += d))
          watcher.on('exit', (code, signal) => (ended = `ended with ${signal ?? code}`))
          if (!(await waitFor(() => reported().length > 0, 60_000))) throw new Error('the colour watcher never reported')
        },
      })
      driver = app.driver
      await driver.wait(() => driver.executeScript<boolean>(`return document.documentElement.dataset.colorScheme === 'dark'`), 60_000)
      // The page has painted once two frames have gone by; the watcher has seen all until then once it
      // reports the colour the corner now shows.
      await driver.executeAsyncScript(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()))`)
      const caughtUp = await waitFor(() => reported().at(-1) === displayShot(app!, 'window-dark-start', [[20, 20]])[0], PATIENT)
      expect(caughtUp, `the watcher saw ${reported().join(' ')}; ${ended} ${complaints}`).toBe(true)
    } finally {
      watcher?.kill()
    }
    const colours = seen.split('\n').filter((c) => c && c !== '#000000') // the bare display before the window
    expect(colours[0]).toBe(stored)
    // Any light colour on the way is a flash, white or the light theme's own.
    expect(colours.filter((c) => !isDark(c))).toEqual([])
  })

  // GTK names its pop-up menus after the program, "korth"; the main window is "Korth" (xdotool's
  // name search ignores case, so the names are compared here).
  const menus = () => {
    const env = { ...process.env, DISPLAY: app!.display }
    const run = (...args: string[]) => execFileSync('xdotool', args, { env }).toString()
    let ids: string[]
    try {
      ids = run('search', '--onlyvisible', '--name', '^korth$').split('\n').filter(Boolean)
    } catch {
      return [] // no such window
    }
    return ids.filter((id) => {
      const [, w, h] = run('getwindowgeometry', id).match(/Geometry: (\d+)x(\d+)/) ?? []
      return run('getwindowname', id).trim() === 'korth' && Number(w) > 20 && Number(h) > 20
    })
  }

  it('offers no browser menu (back, forward, stop, reload) on a right-click', async () => {
    const { driver } = app!
    await driver.wait(() => driver.executeScript<boolean>(`return document.readyState === 'complete'`), PATIENT)
    await driver.executeScript(
      `window.__e2eMenuAsked = false; addEventListener('contextmenu', () => (window.__e2eMenuAsked = true), { once: true })`,
    )
    sendX(app!, 'mousemove', '300', '300', 'click', '3')
    // The page has the click before the window asks for a menu: from then on, a menu would show within this.
    await driver.wait(
      () => driver.executeScript<boolean>('return window.__e2eMenuAsked'),
      PATIENT,
      'the right-click never reached the page',
    )
    await new Promise((r) => setTimeout(r, 700))
    displayShot(app!, 'context-menu-page')
    expect(menus()).toEqual([])
  })

  it('keeps the editing menu in a text field', async () => {
    const { driver } = app!
    await driver.executeScript(`
      const field = document.createElement('input')
      field.id = 'e2e-field'
      field.value = 'some text'
      field.style.cssText = 'position:fixed;left:40px;top:40px;width:300px;height:40px;z-index:2147483647'
      document.body.appendChild(field)
      field.focus()
      field.select()`)
    sendX(app!, 'mousemove', '80', '60', 'click', '3')
    expect(await waitFor(() => menus().length === 1, PATIENT)).toBe(true)
    displayShot(app!, 'context-menu-text-field')
    sendX(app!, 'key', 'Escape')
  })
})
