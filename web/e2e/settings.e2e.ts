// The settings dialog in the real window against the zelvo-cli stand-in: opened with its key, the
// language and theme, a sound preview played through an <audio> element, a recorded shortcut, provider
// connections by API key and by the automatic sign-in, a hidden model, a disconnection, and what a
// restart keeps. Key presses and clicks are real X input.
import { readdirSync, readFileSync, statSync } from 'node:fs'
import path from 'node:path'
import { By, until, type WebElement } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest'
import { contrastRatio } from '../shell/ui/theme/contrast'
import { type AppSession, PATIENT, repoRoot, sendX } from './harness'
import { pixelsAt } from './screenshot_pixels'
import { keysHandled, painted, watchKeys } from './session_driving'
import { launchSignedIn, type SignedInKorth } from './signed_in'

const SECRET_KEY = 'sk-e2e-google-7731'

function filesUnder(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name)
    return entry.isDirectory() ? filesUnder(full) : entry.isFile() ? [full] : []
  })
}

describe('settings in the real window', () => {
  let korth: SignedInKorth
  let app: AppSession

  beforeAll(async () => {
    korth = await launchSignedIn()
    app = korth.app
  }, 300_000)

  afterAll(async () => {
    await korth?.close()
  })

  const d = () => app.driver
  const find = (css: string, timeout = PATIENT) => d().wait(until.elementLocated(By.css(css)), timeout)
  const gone = (css: string, timeout = PATIENT) =>
    d().wait(async () => (await d().findElements(By.css(css))).length === 0, timeout, `${css} is still shown`)
  const text = (css: string) => d().executeScript<string>(`return document.querySelector(arguments[0])?.textContent ?? ''`, css)
  /** A real pointer click in the middle of the element (the window fills the screen at its origin). */
  async function pointAt(element: WebElement, ...then: string[]) {
    await d().executeScript(`arguments[0].scrollIntoView({ block: 'nearest' })`, element)
    const { x, y, width, height } = await element.getRect()
    sendX(app, 'mousemove', String(Math.round(x + width / 2)), String(Math.round(y + height / 2)), ...then)
  }
  const click = (element: WebElement) => pointAt(element, 'click', '1')
  const hover = (element: WebElement) => pointAt(element)
  /** The element under `css` whose text contains `label`. */
  async function byText(css: string, label: string, timeout = PATIENT): Promise<WebElement> {
    return d().wait(
      async () => {
        for (const element of await d().findElements(By.css(css))) if ((await element.getText()).includes(label)) return element
        return false
      },
      timeout,
      `no ${css} reading "${label}"`,
    ) as Promise<WebElement>
  }
  const toast = (label: string) => byText('[data-component="toast"]', label, PATIENT)
  async function dismissToasts() {
    await d().executeScript(
      `document.querySelectorAll('[data-component="toast"] [data-slot="toast-close-button"]').forEach((b) => b.click())`,
    )
    await gone('[data-component="toast"]')
  }
  async function openTab(value: string) {
    await click(await find(`[data-slot="tabs-trigger"][data-key="${value}"], [data-slot="tabs-trigger"][id$="-trigger-${value}"]`))
    await find(`[data-slot="tabs-content"][data-selected] [data-component="settings-page"]`)
  }
  async function openSelect(setting: string) {
    await click(
      await find(
        `[data-setting="${setting}"] [data-slot="select-select-trigger"], [data-slot="select-select-trigger"][data-setting="${setting}"]`,
      ),
    )
    await find('[data-component="select-content"] [role="option"]')
    // The list grows into place: an option's box read while it grows is not where it comes to rest.
    await d().wait(
      () =>
        d().executeScript<boolean>(
          `return document.querySelector('[data-component="select-content"]')?.getAnimations({ subtree: true }).length === 0`,
        ),
      PATIENT,
      'the list never came to rest',
    )
  }

  it('opens with its key on the General tab, with the running version', async () => {
    sendX(app, 'key', 'ctrl+comma')
    await find('.settings-dialog')
    expect(await text('[data-slot="tabs-trigger"][data-selected]')).toBe('Chung')
    const released = readFileSync(path.join(repoRoot, 'VERSION'), 'utf8').trim()
    expect(await text('[data-slot="settings-version"]')).toBe(`v${released}`)
    expect(await d().findElements(By.css('[data-slot="dialog-close-button"]'))).toHaveLength(0)
    await painted(d())
    await app.screenshot('settings-general')

    // A switch that is on and one that is off, side by side in the light theme: where the thumb
    // rests when off, the two read at least 3:1 apart (a dark thumb there looked like the dark fill).
    expect(await d().executeScript('return document.documentElement.dataset.colorScheme')).toBe('light')
    await d().executeScript(`document.querySelector('[data-component="switch"]:not([data-checked])')?.scrollIntoView({ block: 'center' })`)
    await painted(d())
    const places = await d().executeScript<([number, number] | null)[]>(
      `return [false, true].map((checked) => {
         const control = [...document.querySelectorAll('[data-component="switch"]')]
           .find((s) => s.hasAttribute('data-checked') === checked)?.querySelector('[data-slot="switch-control"]')
         if (!control) return null
         const r = control.getBoundingClientRect()
         const at = [Math.round(r.x + 1 + 1 + 6), Math.round(r.y + r.height / 2)]
         // Where the screenshot shows the control itself, nothing over it.
         return control.contains(document.elementFromPoint(at[0], at[1])) ? at : null
       })`,
    )
    expect(places.every(Boolean), 'the General tab shows no switch that is off and one that is on, both in view').toBe(true)
    // Read from the window's pixels until they show the switches drawn.
    await vi.waitFor(
      async () => {
        const shot = await app.screenshot('settings-switches-light')
        const [off, on] = await pixelsAt(d(), shot, places as [number, number][])
        expect(contrastRatio(off, on)).toBeGreaterThanOrEqual(3)
      },
      { timeout: PATIENT, interval: 200 },
    )
    // Back to the top of the tab, where the next tests find their settings.
    await d().executeScript(`document.querySelector('[data-setting="language"]')?.scrollIntoView({ block: 'center' })`)
    await painted(d())
  })

  it('switches the language to English and back, across the shell', async () => {
    await openSelect('language')
    await click(await byText('[role="option"]', 'English'))
    await gone('[data-component="select-content"]')
    await d().wait(async () => (await text('[data-slot="tabs-trigger"][data-selected]')) === 'General', PATIENT)
    expect(await d().executeScript('return document.documentElement.lang')).toBe('en')
    expect(await text('[data-setting="language"] [data-slot="select-select-trigger-value"]')).toBe('English')
    // The command palette lists the settings command under the English title.
    sendX(app, 'key', 'Escape')
    await gone('.settings-dialog')
    sendX(app, 'key', 'ctrl+shift+p')
    expect(await (await byText('[data-slot="command-row"]', 'General')).getText()).toContain('General')
    sendX(app, 'key', 'Escape')
    await gone('[data-slot="command-row"]')

    sendX(app, 'key', 'ctrl+comma')
    await openSelect('language')
    await click(await byText('[role="option"]', 'Tieng Viet'))
    await gone('[data-component="select-content"]')
    await d().wait(async () => (await text('[data-slot="tabs-trigger"][data-selected]')) === 'Chung', PATIENT)
    expect(await d().executeScript('return document.documentElement.lang')).toBe('vi')
  })

  it('previews each highlighted theme, restores the committed one on close, and commits a choice', async () => {
    const theme = () => d().executeScript<string>('return document.documentElement.dataset.theme')
    expect(await theme()).toBe('qn-1')
    await openSelect('theme')
    for (const name of ['Dracula', 'Nord', 'Monokai']) {
      await hover(await byText('[role="option"]', name))
      await d().wait(async () => (await theme()) === name.toLowerCase(), PATIENT, `no preview of ${name}`)
    }
    sendX(app, 'key', 'Escape')
    await gone('[data-component="select-content"]')
    await d().wait(async () => (await theme()) === 'qn-1', PATIENT, 'the committed theme was not restored')
    await find('.settings-dialog')

    await openSelect('theme')
    await click(await byText('[role="option"]', 'Dracula'))
    await gone('[data-component="select-content"]')
    await d().wait(async () => (await theme()) === 'dracula', PATIENT)
    expect(await d().executeScript(`return localStorage.getItem('quenra-theme-id')`)).toBe('dracula')
  })

  it('previews a sound through an <audio> element that reaches playing, and stores the choice', async () => {
    await d().executeScript(`
      window.__played = []
      window.__fetched = []
      const get = window.fetch
      window.fetch = function (input, init) {
        window.__fetched.push(new URL(String(input), location.href).href)
        return get.call(this, input, init)
      }
      const play = HTMLMediaElement.prototype.play
      HTMLMediaElement.prototype.play = function () {
        const record = { src: this.src, playing: false, error: null }
        window.__played.push(record)
        this.addEventListener('playing', () => (record.playing = true))
        this.addEventListener('error', () => (record.error = String(this.error?.message ?? this.error?.code)))
        const started = play.call(this)
        started?.catch((refusal) => (record.error = 'play() refused: ' + refusal))
        return started
      }`)
    await openSelect('sounds.errors')
    const played = () => d().executeScript<{ src: string; playing: boolean; error: string | null }[]>('return window.__played')
    // Opening the list highlights the current sound (Nope 03, carried inside the page as a data
    // address); the pointer then highlights Yup 01, a clip shipped as a file of its own, which plays
    // from a blob of that file. Both reach "playing". The first clip starts GStreamer in the web
    // process, with the plugin list the harness keeps across launches: about a second on a busy machine.
    const reached = (match: RegExp) =>
      d()
        .wait(async () => (await played()).some((p) => p.playing && match.test(p.src)), PATIENT)
        .catch(async () => {
          throw new Error(
            `no preview of ${match} reached "playing": ${JSON.stringify((await played()).map((p) => ({ ...p, src: p.src.slice(0, 60) })))}`,
          )
        })
    await reached(/^data:audio\/aac;base64,/)
    await hover(await byText('[role="option"]', 'Yup 01'))
    await reached(/^blob:/)
    expect(await d().executeScript<string[]>('return window.__fetched')).toContainEqual(
      expect.stringMatching(/^korth:\/\/localhost\/assets\/yup-01-[\w-]+\.aac$/),
    )
    await click(await byText('[role="option"]', 'Yup 01'))
    await gone('[data-component="select-content"]')
    expect(await text('[data-setting="sounds.errors"] [data-slot="select-select-trigger-value"]')).toBe('Yup 01')
  })

  it('records a shortcut, refuses one already in use, and the new one opens the dialog', async () => {
    await openTab('shortcuts')
    const row = '[data-component="shortcut-row"][data-command="settings.open"] [data-slot="shortcut-keybind"]'
    expect(await text(row)).toBe('Ctrl+Comma')
    await click(await find(row))
    await d().wait(async () => (await text(row)) === 'Nhấn phím', PATIENT)
    sendX(app, 'key', 'ctrl+shift+p')
    const refused = await toast('Phím tắt đã được sử dụng')
    // The toast floats dark in Dracula's light mode too: its title must stand out from it.
    const contrast = await d().executeScript<number>(
      `const rgb = (css) => css.match(/[\\d.]+/g).slice(0, 3).map(Number)
       const lum = (css) => { const [r, g, b] = rgb(css).map((v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4 })
                              return 0.2126 * r + 0.7152 * g + 0.0722 * b }
       const title = getComputedStyle(arguments[0].querySelector('[data-slot="toast-title"]')).color
       const [a, b] = [lum(title), lum(getComputedStyle(arguments[0]).backgroundColor)].sort((x, y) => y - x)
       return (a + 0.05) / (b + 0.05)`,
      refused,
    )
    expect(await d().executeScript('return document.documentElement.dataset.colorScheme')).toBe('light')
    expect(contrast).toBeGreaterThanOrEqual(4.5)
    await app.screenshot('toast-dracula-light')
    expect(await text(row)).toBe('Nhấn phím')
    sendX(app, 'key', 'ctrl+alt+k')
    await d().wait(async () => (await text(row)) === 'Ctrl+Alt+K', PATIENT)
    await dismissToasts()
    await painted(d())
    await app.screenshot('settings-shortcuts')

    sendX(app, 'key', 'Escape')
    await gone('.settings-dialog')
    await watchKeys(d())
    sendX(app, 'key', 'ctrl+comma')
    // Once the page has had the key, whatever it opens is drawn.
    expect((await keysHandled(d(), 1))[0]).toMatchObject({ key: ',', ctrl: true })
    await painted(d())
    expect(await d().findElements(By.css('.settings-dialog'))).toHaveLength(0)
    sendX(app, 'key', 'ctrl+alt+k')
    await find('.settings-dialog')
  })

  it('connects a provider with an API key that the page never stores', async () => {
    await openTab('providers')
    expect(await text('[data-component="provider-connected"][data-provider="zelvo"]')).toContain('Tuỳ chỉnh')
    await click(await find('[data-component="provider-popular"][data-provider="google"] [data-action="connect"]'))
    const input = await find('[data-component="provider-connect"] input[name="apiKey"]')
    expect(await input.getAttribute('type')).toBe('password')
    // Typed straight away, without clicking into the field: the dialog opens with the focus there,
    // and Enter submits the key rather than pressing the close button.
    const focused = () =>
      d().executeScript<string>('return document.activeElement?.getAttribute("name") ?? document.activeElement?.outerHTML.slice(0, 80)')
    await d()
      .wait(async () => (await focused()) === 'apiKey', PATIENT)
      .catch(async () => expect(await focused(), 'the element with the focus').toBe('apiKey'))
    sendX(app, 'type', '--delay', '20', SECRET_KEY)
    await d().wait(async () => (await input.getAttribute('value')) === SECRET_KEY, PATIENT, 'the typed key is not in its field')
    await painted(d())
    await app.screenshot('provider-api-key-typed')
    sendX(app, 'key', 'Return')
    await toast('Google đã kết nối')
    await gone('[data-component="provider-connect"]')
    await dismissToasts()

    sendX(app, 'key', 'ctrl+alt+k')
    await openTab('providers')
    const row = await find('[data-component="provider-connected"][data-provider="google"]')
    expect(await row.getText()).toContain('API key')
    for (const file of filesUnder(korth.dataDir)) {
      if (statSync(file).size > 50 * 1024 * 1024) continue
      expect(readFileSync(file).includes(SECRET_KEY), file).toBe(false)
    }
  })

  it('connects a provider through the automatic sign-in', async () => {
    await click(await find('[data-component="provider-popular"][data-provider="openai"] [data-action="connect"]'))
    await click(await byText('[data-component="provider-connect"] [data-slot="list-item"]', 'ChatGPT Plus/Pro'))
    await find('[data-slot="provider-pending"]')
    await find('[data-slot="provider-waiting"]')
    expect(await d().executeScript(`return document.querySelector('[data-slot="provider-waiting"] input').value`)).toBe('ZELVO-5678')
    await painted(d())
    await app.screenshot('provider-connect-waiting')
    await toast('OpenAI đã kết nối')
    await gone('[data-component="provider-connect"]')
    await dismissToasts()
  })

  it('hides a model, which then stays hidden', async () => {
    sendX(app, 'key', 'ctrl+alt+k')
    await openTab('models')
    const gpt5 = '[data-component="model-row"][data-model="openai/gpt-5"] [data-component="switch"]'
    const checked = async () =>
      (await (await find(`${gpt5} input`)).getAttribute('aria-checked')) ??
      (await d().executeScript<boolean>(`return document.querySelector(arguments[0]).checked`, `${gpt5} input`)).toString()
    expect(await checked()).toBe('true')
    await click(await find(`${gpt5} [data-slot="switch-control"]`))
    await d().wait(async () => (await checked()) === 'false', PATIENT)
    await painted(d())
    await app.screenshot('settings-models')

    sendX(app, 'key', 'Escape')
    await gone('.settings-dialog')
    sendX(app, 'key', 'ctrl+alt+k')
    await openTab('models')
    expect(await checked()).toBe('false')
    const stored = JSON.parse(readFileSync(path.join(korth.dataDir, 'quenra.global.dat'), 'utf8')) as Record<string, string>
    expect(JSON.parse(stored.model).user).toContainEqual({ providerID: 'openai', modelID: 'gpt-5', visibility: 'hide' })
  })

  it("leaves the hidden model out of the composer's model choice", async () => {
    sendX(app, 'key', 'Escape')
    await gone('.settings-dialog')
    // Every tooltip shown from the press on the model button: the pointer then rests on the button,
    // past the hover delay, and the button's tooltip must not open over the choice it opened.
    await d().executeScript(`
      window.__tooltipsShown = []
      window.__tooltipWatch = new MutationObserver(() => {
        const shown = document.querySelector('[data-component="tooltip"][data-expanded]')
        if (shown) window.__tooltipsShown.push(shown.textContent)
      })
      window.__tooltipWatch.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['data-expanded'] })
      window.__pressedAt = performance.now()`)
    await click(await find('[data-slot="composer-model-button"]', PATIENT))
    const names = '[data-component="model-selector-popover"] [data-slot="model-name"]'
    await find(names)
    const offered = await d().executeScript<string[]>(
      `return [...document.querySelectorAll(arguments[0])].map((n) => n.textContent)`,
      names,
    )
    expect(offered).toContain('GPT-5 Mini')
    expect(offered).not.toContain('GPT-5')
    // Past the tooltip's 700 ms hover delay on the page's own clock, and a frame after.
    await d().wait(
      () =>
        d().executeAsyncScript(
          `const done = arguments[0]; requestAnimationFrame(() => done(performance.now() - window.__pressedAt > 1000))`,
        ),
      PATIENT,
    )
    await painted(d())
    await app.screenshot('composer-model-choice')
    expect(await d().executeScript('window.__tooltipWatch.disconnect(); return window.__tooltipsShown')).toEqual([])
    // One Escape closes the choice.
    sendX(app, 'key', 'Escape')
    await gone('[data-component="model-selector-popover"]')
    sendX(app, 'key', 'ctrl+alt+k')
    await find('.settings-dialog')
  })

  it('disconnects a provider, and refuses to for the built-in one', async () => {
    await openTab('providers')
    await click(await find('[data-component="provider-connected"][data-provider="zelvo"] [data-action="disconnect"]'))
    await toast('Yêu cầu thất bại')
    await find('[data-component="provider-connected"][data-provider="zelvo"]')

    await click(await find('[data-component="provider-connected"][data-provider="openai"] [data-action="disconnect"]'))
    await toast('Đã ngắt kết nối OpenAI')
    await find('[data-component="provider-popular"][data-provider="openai"]', PATIENT)
    await gone('[data-component="provider-connected"][data-provider="openai"]')
    await painted(d())
    await app.screenshot('settings-providers')
  })

  it('reports a disconnection whose key is removed as done, though the reload after it failed', async () => {
    await dismissToasts()
    // The request for the server's reload fails once (the key itself is removed as asked): the page's
    // requests to the server go through the host's HTTP service, whose call is the one failed here.
    await d().executeScript(`
      const core = window.__WEFT__.core
      const real = core.invoke.bind(core)
      core.invoke = (cmd, args) => {
        if (cmd === 'plugin:http|fetch' && String(args?.clientConfig?.url).includes('/global/dispose')) {
          core.invoke = real
          return Promise.reject('error sending request for url')
        }
        return real(cmd, args)
      }`)
    await click(await find('[data-component="provider-connected"][data-provider="google"] [data-action="disconnect"]'))
    await toast('Đã ngắt kết nối Google')
    expect(await d().findElements(By.xpath('//*[@data-component="toast"][contains(., "Yêu cầu thất bại")]'))).toHaveLength(0)
    const providers = (await (await fetch(`${korth.server.url}/provider`)).json()) as { connected: string[] }
    expect(providers.connected).not.toContain('google')
    await painted(d())
    await app.screenshot('settings-disconnect-reload-failed')
  })

  it('keeps the theme, the language and the shortcut after a restart', async () => {
    app = await korth.relaunch()
    expect(await d().executeScript('return document.documentElement.dataset.theme')).toBe('dracula')
    sendX(app, 'key', 'ctrl+alt+k')
    await find('.settings-dialog')
    expect(await text('[data-slot="tabs-trigger"][data-selected]')).toBe('Chung')
    expect(await text('[data-setting="sounds.errors"] [data-slot="select-select-trigger-value"]')).toBe('Yup 01')
  }, 120_000)
})
