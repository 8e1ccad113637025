// The session view's services in the real window, against the zelvo-cli stand-in the app starts:
// hostile Markdown through WebKit's own parser, diffs highlighted in the workers with a line
// selection made with the mouse, terminal tabs that open and close real terminals, and file tabs
// that load text, images and SVG, show a failure with a retry, and reload when a file changes on disk.
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { By, type WebDriver } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { auditMarkdown } from '../session/markdown_audit'
import { hostileCases, legitimateMarkdown } from '../session/markdown_hostile_cases'
import { type AppSession, freePort, launchApp, PATIENT } from './harness'
import { openCard, painted } from './session_driving'

// A 2×2 PNG, red and blue.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMAAAAQOAQH4BRy3AAAAAElFTkSuQmCC',
  'base64',
)
const svg =
  '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" onload="top.__xss()"><rect width="40" height="20" fill="#3b7dd8"/><script>top.__xss()</script></svg>'

describe('session services', () => {
  let app: AppSession
  let driver: WebDriver
  let port: number
  let workspace: string

  const section = (id: string) => `[data-gallery-section="${id}"]`
  const script = <T>(source: string, ...args: unknown[]) => driver.executeScript<T>(source, ...args)
  /**
   * What a promise the page makes settles to: its value, or the error as text. A render that loads the
   * parser, maths and highlighter into the worker outlasts a script's time limit on a loaded machine,
   * so the page keeps the outcome and the test waits on it.
   */
  const settled = async <T>(promise: string, ...args: unknown[]): Promise<T | string> => {
    await script(
      `window.__settled = undefined
       Promise.resolve(${promise}).then((value) => (window.__settled = { value }), (error) => (window.__settled = { value: String(error) }))`,
      ...args,
    )
    await driver.wait(() => script<boolean>(`return window.__settled !== undefined`), 90_000)
    return script<T | string>(`return window.__settled.value`)
  }
  const serverPtys = async () => {
    const answer = await fetch(`http://127.0.0.1:${port}/pty`, { headers: { 'x-quenra-directory': workspace } })
    return ((await answer.json()) as { id: string }[]).map((p) => p.id)
  }
  // Views scrolled out of sight skip their layout; they are laid out and painted once in view.
  const scrollTo = async (selector: string) => {
    await script(`document.querySelector(arguments[0]).scrollIntoView({ block: 'start' })`, selector)
    await painted(driver)
  }

  beforeAll(async () => {
    workspace = mkdtempSync(path.join(os.tmpdir(), 'korth-session-'))
    writeFileSync(path.join(workspace, 'notes.md'), '# Notes\n\nfirst version\n')
    writeFileSync(path.join(workspace, 'pixels.png'), png)
    writeFileSync(path.join(workspace, 'logo.svg'), svg)
    port = await freePort()
    app = await launchApp({ env: { ZELVO_PORT: String(port) } })
    driver = app.driver
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
    // Counts any script that gets to run; nothing below may call it.
    await script(`location.hash = arguments[0]; location.reload()`, `#/session-gallery?directory=${encodeURIComponent(workspace)}`)
    await driver.wait(() => script<boolean>(`return !!window.__sessionGallery`), PATIENT)
    await script(`window.__xssCount = 0; window.__xss = () => { window.__xssCount++ }`)
  })
  afterAll(async () => {
    await app?.close()
    rmSync(workspace, { recursive: true, force: true })
  })

  it('renders hostile Markdown in WebKit with no script run and nothing outside the allow-list', async () => {
    // The elements whose loads, failures and toggles have been dispatched: their handlers, had any
    // been kept, would have run by then.
    await script(`window.__e2eDispatched = new Set()
      for (const type of ['load', 'error', 'toggle']) addEventListener(type, (e) => window.__e2eDispatched.add(e.target), true)`)
    const rendered = await settled(
      `Promise.all(arguments[0].map((c) => window.__sessionGallery.render(c.name, c.markdown))).then(() => 'ok')`,
      [...hostileCases, { name: 'legitimate', markdown: legitimateMarkdown }],
    )
    expect(rendered).toBe('ok')
    // Handlers of images that load or fail and of details run a moment after insertion: on until the
    // page has dispatched those events.
    await driver
      .wait(
        () =>
          script<boolean>(
            `return [...document.querySelectorAll('[data-case] :is(img[src], details[open])')].every((e) => window.__e2eDispatched.has(e))`,
          ),
        PATIENT,
      )
      .catch(async () => {
        const waiting = await script<string[]>(
          `return [...document.querySelectorAll('[data-case] :is(img[src], details[open])')].filter((e) => !window.__e2eDispatched.has(e)).map((e) => e.outerHTML)`,
        )
        throw new Error(`no load, failure or toggle was dispatched for ${waiting.join(' ')}`)
      })
    const report = await script<{ executed: number; cases: Record<string, { problems: string[]; missing: string[]; text: string }> }>(
      `const audit = new Function('return ' + arguments[0])()
       const cases = {}
       for (const host of document.querySelectorAll('[data-case]')) {
         const c = arguments[1].find((x) => x.name === host.dataset.case) ?? {}
         cases[host.dataset.case] = {
           problems: audit(host),
           missing: (c.keeps ?? []).filter((s) => !host.querySelector(s)),
           text: host.textContent,
         }
       }
       return { executed: window.__xssCount, cases }`,
      auditMarkdown.toString(),
      hostileCases,
    )
    expect(report.executed).toBe(0)
    expect(Object.keys(report.cases)).toHaveLength(hostileCases.length + 1)
    for (const c of hostileCases) {
      const result = report.cases[c.name]
      expect([c.name, result.problems, result.missing]).toEqual([c.name, [], []])
      if (c.text) expect(result.text, c.name).toContain(c.text)
    }
    expect(report.cases.legitimate.problems).toEqual([])
    const looks = await script<Record<string, string>>(
      `const host = document.querySelector('[data-case="legitimate"]')
       const overlay = document.querySelector('[data-case="fixed overlay"] div')
       return {
         formulas: String(host.querySelectorAll('.katex').length),
         comment: getComputedStyle(host.querySelector('pre.shiki span[style*="syntax-comment"]')).color,
         text: getComputedStyle(host.querySelector('pre.shiki')).color,
         target: host.querySelector('a').target + ' ' + host.querySelector('a').rel,
         overlay: getComputedStyle(overlay).position,
         // Whatever a transform or a negative margin moves stays inside the view's own box.
         clip: ['transform over the pane', 'negative margin over the pane'].map((name) => {
           const view = getComputedStyle(document.querySelector('[data-case="' + name + '"]'))
           return view.overflowX + ' ' + view.overflowY
         }).join(', '),
       }`,
    )
    expect(looks.formulas).toBe('2')
    // Token references resolve to the theme's colours, and comments differ from plain text.
    expect(looks.comment).toMatch(/^rgb/)
    expect(looks.comment).not.toBe(looks.text)
    expect(looks.target).toBe('_blank noopener noreferrer')
    expect(looks.overlay).toBe('static')
    expect(looks.clip).toBe('auto hidden, auto hidden')

    await scrollTo(section('markdown'))
    await app.screenshot('session-markdown')
  })

  it('shows a long message with its code coloured in the end, as the whole text renders', async () => {
    // Long enough to be handed on in pieces, with its code shown plain until it is highlighted.
    const prose = 'A paragraph about the listing in **Quận 1**, with [a link](https://example.org/x) and $x^2$. '.repeat(6)
    const code = (i: number) => `\`\`\`lua\nlocal area${i} = math.pi * r ^ 2 -- circle ${i}\n\`\`\``
    const text = Array.from({ length: 120 }, (_, i) => (i % 30 === 29 ? code(i) : prose)).join('\n\n') + '\n\nThe end.'
    const root = `document.querySelector('[data-bench="long"] [data-component="markdown"]')`
    await script(`window.__sessionGallery.mountMarkdown('long', arguments[0])`, text)
    await driver.wait(
      () =>
        script<boolean>(
          `const pres = [...(${root}?.querySelectorAll('pre') ?? [])]
           return !!${root}?.textContent.includes('The end.') && pres.length === 4 && pres.every((pre) => pre.querySelector('span[style*="--syntax-"]'))`,
        ),
      PATIENT,
    )
    const whole = await settled<string>(`window.__sessionGallery.render('long whole', arguments[0])`, text)
    expect(text.length).toBeGreaterThan(60_000)
    expect(await script<string>(`return ${root}.innerHTML`)).toBe(whole)
    await script(`[...${root}.querySelectorAll('pre')].at(-1).scrollIntoView({ block: 'center' })`)
    await app.screenshot('session-markdown-long')
    await script(`window.__sessionGallery.unmount('long'); document.querySelector('[data-case="long whole"]').remove()`)
  })

  /** Starts counting the longest time between two frames the page draws, until `longestFrame`. */
  const watchFrames = () =>
    script(`const frames = (window.__frames = { longest: 0, last: performance.now(), request: 0 })
       const tick = (now) => {
         frames.longest = Math.max(frames.longest, now - frames.last)
         frames.last = now
         frames.request = requestAnimationFrame(tick)
       }
       frames.request = requestAnimationFrame(tick)`)
  /** Stops the count and gives the longest time between two frames, so no count runs on into later cases. */
  const longestFrame = () => script<number>(`cancelAnimationFrame(window.__frames.request); return Math.round(window.__frames.longest)`)

  it('shows formulas too costly to lay out as their source, with no long frame, each time they are drawn', async () => {
    const nested = (open: string, depth: number) => `${open}{`.repeat(depth) + 'x' + '}{y}'.repeat(depth)
    const hostile = [
      `$$${nested('\\frac', 25)}$$`,
      `$$\\def\\a{${'x'.repeat(500)}}${'\\a'.repeat(1000)}$$`,
      `inline $${nested('\\frac', 20)}$ fractions`,
      `$${nested('\\dfrac', 18)}$`,
    ]
    const text = [...hostile, 'and a fine one: $\\frac{a}{b}$'].join('\n\n')
    const drawn = () =>
      script<{ source: number; formulas: number }>(
        `const view = document.querySelector('[data-bench="formulas"] [data-component="markdown"]')
         return { source: view?.querySelectorAll('.katex-error').length ?? 0, formulas: view?.querySelectorAll('.katex').length ?? 0 }`,
      )
    const longest: number[] = []
    for (const round of ['first', 'again']) {
      await watchFrames()
      await script(`window.__sessionGallery.mountMarkdown('formulas', arguments[0])`, text)
      await driver.wait(
        async () => JSON.stringify(await drawn()) === JSON.stringify({ source: 4, formulas: 1 }),
        60_000,
        `formulas not drawn (${round})`,
      )
      longest.push(await longestFrame())
      await scrollTo('[data-bench="formulas"]')
      if (round === 'first') await app.screenshot('session-costly-formulas')
      await script(`window.__sessionGallery.unmount('formulas')`)
    }
    console.log(`longest frame while costly formulas were drawn: ${longest.join(' ms, ')} ms`)
    // The count stopped with its reading: nothing counts frames into the cases after this one.
    const counted = () => script<number>(`return window.__frames.last`)
    const last = await counted()
    await driver.executeAsyncScript(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()))`)
    expect(await counted()).toBe(last)
    // Before, the first formula alone held the page for more than 45 s, the macro for 150 s. The goal
    // is 200 ms; on a machine shared with other builds a frame alone can take a second, so the bound
    // only tells a frozen page from a busy one.
    for (const gap of longest) expect(gap).toBeLessThan(3_000)
  })

  it('renders split and unified diffs through the workers', async () => {
    const highlighted = (id: string) =>
      script<boolean>(
        `const host = document.querySelector(arguments[0] + ' diffs-container')
         return !!host?.shadowRoot?.querySelector('[data-line] span[style*="var(--syntax-"]')`,
        section(id),
      )
    await driver.wait(async () => (await highlighted('split-diff')) && (await highlighted('unified-diff')), PATIENT)
    const shape = await script<Record<string, number>>(
      `const root = (id) => document.querySelector('[data-gallery-section="' + id + '"] diffs-container').shadowRoot
       return {
         splitColumns: root('split-diff').querySelectorAll('[data-code]:is([data-deletions], [data-additions])').length,
         unifiedColumns: root('unified-diff').querySelectorAll('[data-deletions], [data-additions]').length,
         unifiedLines: root('unified-diff').querySelectorAll('[data-line]').length,
       }`,
    )
    expect(shape.splitColumns).toBe(2)
    expect(shape.unifiedColumns).toBe(0)
    expect(shape.unifiedLines).toBeGreaterThan(10)
    const pools = (await settled(`window.__sessionGallery.pools()`)) as Record<
      string,
      { readyWorkers: number; workersFailed: boolean; diffCacheSize: number }
    >
    for (const style of ['split', 'unified']) {
      expect(pools[style].workersFailed, style).toBe(false)
      expect(pools[style].readyWorkers, style).toBe(2)
    }
    await scrollTo(section('split-diff'))
    await app.screenshot('session-diffs')

    // The same highlighted HTML follows the colour mode through the theme tokens alone.
    const comment = () =>
      script<string>(
        `const span = document.querySelector(arguments[0] + ' diffs-container').shadowRoot.querySelector('span[style*="var(--syntax-comment)"]')
         return getComputedStyle(span).color`,
        section('unified-diff'),
      )
    const light = await comment()
    await driver.findElement(By.css('[data-gallery-scheme="dark"]')).click()
    await driver.wait(async () => (await comment()) !== light, PATIENT)
    await scrollTo(section('split-diff'))
    await app.screenshot('session-diffs-dark')
    await driver.findElement(By.css('[data-gallery-scheme="light"]')).click()
    await driver.wait(async () => (await comment()) === light, PATIENT)
  })

  it('maps a selection dragged with the mouse to the lines it covers', async () => {
    await scrollTo(section('code'))
    const line = (n: number) =>
      script<{ x: number; y: number }>(
        `const code = document.querySelector(arguments[0] + ' diffs-container').shadowRoot
         const box = code.querySelector('[data-line="' + arguments[1] + '"]').getBoundingClientRect()
         return { x: Math.round(box.left + 40), y: Math.round(box.top + box.height / 2) }`,
        section('code'),
        n,
      )
    const from = await line(8)
    const to = await line(3)
    const env = { ...process.env, DISPLAY: app.display }
    const geometry = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Korth$', 'getwindowgeometry'], { env }).toString()
    const [, left, top] = geometry.match(/Position: (-?\d+),(-?\d+)/)!.map(Number)
    const x = (p: { x: number }) => String(left + p.x)
    const y = (p: { y: number }) => String(top + p.y)
    execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Korth$', 'windowfocus', '--sync'], { env })
    execFileSync('xdotool', ['mousemove', '--sync', x(from), y(from), 'mousedown', '1'], { env })
    execFileSync('xdotool', ['mousemove', '--sync', x(to), y(to)], { env })
    execFileSync('xdotool', ['mousemove', '--sync', x(to), String(Number(y(to)) + 1), 'mouseup', '1'], { env })
    const selected = () => script<string>(`return document.querySelector('[data-gallery="selected-lines"]').textContent`)
    await driver.wait(async () => (await selected()) !== 'null', PATIENT)
    expect(JSON.parse(await selected())).toEqual({ start: 8, end: 3, side: 'additions' })
    await app.screenshot('session-code-selection')
  })

  it('opens and closes real terminals on the stand-in', async () => {
    const tabs = () =>
      script<{ id: string; active: string }[]>(
        `return [...document.querySelectorAll('[data-gallery-terminal]')].map((t) => ({ id: t.dataset.galleryTerminal, active: t.dataset.active }))`,
      )
    const before = await serverPtys()
    const newTerminal = await driver.findElement(By.css('[data-gallery="new-terminal"]'))
    await newTerminal.click()
    await driver.wait(async () => (await tabs()).length === 1, PATIENT)
    await newTerminal.click()
    await driver.wait(async () => (await tabs()).length === 2, PATIENT)
    const [first, second] = await tabs()
    expect(second.active).toBe('true')
    expect(await serverPtys()).toEqual([...before, first.id, second.id])

    await scrollTo(section('terminals'))
    await driver.findElement(By.css(`[data-gallery-terminal="${second.id}"] [aria-label^="Close"]`)).click()
    await driver.wait(async () => (await tabs()).length === 1, PATIENT)
    expect(await tabs()).toEqual([{ id: first.id, active: 'true' }])
    await driver.wait(async () => !(await serverPtys()).includes(second.id), PATIENT)
    expect(await serverPtys()).toEqual([...before, first.id])
  })

  it('loads text, images and SVG in file tabs, retries a failed load, and reloads a changed file', async () => {
    const input = await driver.findElement(By.css(`${section('files')} input`))
    const open = async (file: string) => {
      await input.clear()
      await input.sendKeys(file)
      await driver.findElement(By.css('[data-gallery="open-file"]')).click()
    }
    const tab = (file: string) => `[data-gallery-file="${file}"]`
    const tabText = (file: string) =>
      script<string>(
        `const tab = document.querySelector(arguments[0])
       if (!tab) return ''
       const host = tab.querySelector('diffs-container')
       return (host?.shadowRoot?.textContent ?? '') + tab.textContent`,
        tab(file),
      )
    for (const file of ['notes.md', 'pixels.png', 'logo.svg', 'missing.md']) await open(file)

    await driver.wait(async () => (await tabText('notes.md')).includes('first version'), PATIENT)
    const images = () =>
      script<number[]>(`return arguments[0].map((s) => document.querySelector(s + ' img')?.naturalWidth ?? 0)`, [
        tab('pixels.png'),
        tab('logo.svg'),
      ])
    await driver.wait(async () => (await images()).every((w) => w > 0), PATIENT)
    expect((await images())[0]).toBe(2)

    // A failed load shows its error and a retry, never a spinner.
    await driver.wait(async () => (await tabText('missing.md')).includes('does not exist'), PATIENT)
    expect(await script<boolean>(`return !document.querySelector(arguments[0] + ' [data-slot="file-loading"]')`, tab('missing.md'))).toBe(
      true,
    )
    writeFileSync(path.join(workspace, 'missing.md'), 'found now\n')
    await driver.findElement(By.css(`${tab('missing.md')} [data-gallery="retry"]`)).click()
    await driver.wait(async () => (await tabText('missing.md')).includes('found now'), PATIENT)

    // Changed on disk, outside the server: the stand-in reports it and the open tab reloads.
    writeFileSync(path.join(workspace, 'notes.md'), '# Notes\n\nsecond version, changed on disk\n')
    await driver.wait(async () => (await tabText('notes.md')).includes('second version'), PATIENT)
    expect(await script<number>(`return window.__xssCount`)).toBe(0)

    await scrollTo(section('terminals'))
    await app.screenshot('session-terminal-and-file-tabs')
  })

  // The helper the session tests open tool cards with, on cards of its own laid over the page: one
  // that slides into place and opens a moment after its click, as on a busy machine, and one whose
  // click opens and closes it again.
  describe('openCard', () => {
    const trigger = '#card-probe [data-slot="card-probe-trigger"]'
    const probe = (mode: 'slow' | 'twice') =>
      script(
        `document.getElementById('card-probe')?.remove()
         const card = Object.assign(document.createElement('div'), { id: 'card-probe' })
         card.dataset.component = 'collapsible'
         card.style.cssText = 'position: fixed; left: 40px; top: 240px; z-index: 2147483647'
         card.innerHTML = '<button data-slot="card-probe-trigger" style="width: 240px; height: 48px">probe</button>'
         document.body.append(card)
         const toggle = () => card.toggleAttribute('data-expanded')
         window.__cardProbeClicks = 0
         card.firstChild.addEventListener('click', () => {
           window.__cardProbeClicks++
           if (arguments[0] === 'slow') setTimeout(toggle, 400)
           else { toggle(); requestAnimationFrame(toggle) }
         })
         card.animate([{ transform: 'translateY(-160px)' }, { transform: 'none' }], { duration: 600 })`,
        mode,
      )
    const clicks = () => script<number>('return window.__cardProbeClicks')
    afterAll(() => script(`document.getElementById('card-probe')?.remove()`))

    it('clicks a card once it rests, and once only while it is slow to open', async () => {
      await probe('slow')
      await openCard(app, trigger)
      expect(await clicks()).toBe(1)
      expect(await script<boolean>(`return document.getElementById('card-probe').hasAttribute('data-expanded')`)).toBe(true)
    })

    it('never clicks again a card that took its click and closed again', async () => {
      await probe('twice')
      await expect(openCard(app, trigger, 8_000)).rejects.toThrow(/did not open after a click that it took/)
      expect(await clicks()).toBe(1)
    })
  })
})
