// The conversation column as a user meets it while the window and the panels around it change: a
// first run with tool cards whose views load on demand, a prompt sent with the terminal panel open,
// the rail's jump to a turn of a long session that is not drawn yet, the narrow layout's review
// and dock, and the header's side-panel toggle pressed on its icon's strokes. Prompts are typed
// into the composer with real keys. One
// launch serves the whole file, and its first test is the launch's first run: the views that load on
// demand have not loaded yet.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { PATIENT, sendX } from './harness'
import {
  clickAt,
  indexOfText,
  openSession,
  painted,
  rectOf,
  scrollRests,
  sendPrompt,
  turnWheel,
  waitForScript,
  waitIdle,
  LAST_TURN,
  openLastTurnSteps,
  pointAtRail,
} from './session_driving'
import { windowSize } from './side_panel_driving'
import { createSession, launchSignedIn, type SignedInKorth } from './signed_in'

const EDITOR = '[data-slot="prompt-input-editor"]'
const SCROLLER = '[data-slot="session-scroller"]'
const count = (css: string) => `return document.querySelectorAll(${JSON.stringify(css)}).length`

describe('the conversation column', () => {
  let korth: SignedInKorth
  /** The session of the first test: one run that changed a long file. */
  let toolsSession: string
  const project = mkdtempSync(path.join(os.tmpdir(), 'korth-column-project-'))

  beforeAll(async () => {
    mkdirSync(path.join(project, 'src'))
    writeFileSync(path.join(project, 'README.md'), '# Project\n\nA project folder.\n')
    writeFileSync(path.join(project, 'src', 'main.ts'), 'loadConfig()\n')
    // The agent rewrites this file: its long old side makes a review taller than a narrow window.
    const lines = Array.from({ length: 240 }, (_, i) => `Line ${i + 1} of the notes written before the agent came.`)
    writeFileSync(path.join(project, 'zelvo-demo.md'), `# Old notes\n\n${lines.join('\n')}\n`)
    korth = await launchSignedIn({ cwd: project })
    await windowSize(driver(), 1280, 860)
  }, 600_000)
  afterAll(async () => {
    await korth?.close()
    rmSync(project, { recursive: true, force: true })
  })

  const driver = () => korth.app.driver
  const key = (...keys: string[]) => sendX(korth.app, 'key', '--delay', '60', ...keys)

  /** Types the prompt into the composer with real keys and sends it with Enter. */
  async function typePrompt(text: string) {
    await waitForScript(driver(), `return !!document.querySelector('${EDITOR}')`, 'the composer never showed')
    await clickAt(korth.app, EDITOR)
    sendX(korth.app, 'type', '--delay', '30', text)
    await waitForScript(
      driver(),
      `return document.querySelector('${EDITOR}').textContent === arguments[0]`,
      'the prompt was not typed',
      PATIENT,
      text,
    )
    key('Return')
  }

  /** Whether the element lies wholly inside the conversation's visible part (above the dock's top). */
  const inView = (css: string) =>
    driver().executeScript<{ top: number; bottom: number; viewTop: number; viewBottom: number } | null>(
      `const el = document.querySelector(arguments[0]); if (!el) return null
       const r = el.getBoundingClientRect(), s = document.querySelector('${SCROLLER}').getBoundingClientRect()
       const dock = document.querySelector('[data-slot="session-page-composer"]').getBoundingClientRect()
       return { top: r.top, bottom: r.bottom, viewTop: s.top, viewBottom: Math.min(s.bottom, dock.top) }`,
      css,
    )

  it('keeps the header and the composer while the first run loads its tool cards', async () => {
    toolsSession = (await createSession(korth.server, 'Tools')).id
    await openSession(driver(), toolsSession)
    // With the side panel closed the review draws no diff: the edit card's is the first to load.
    if (await driver().executeScript(count('[data-slot="session-page-side-panel"]')))
      await clickAt(korth.app, '[data-slot="session-header-panel-toggle"]')
    await waitForScript(driver(), 'return !document.querySelector(\'[data-slot="session-page-side-panel"]\')', 'the side panel stayed open')
    // Every change of the page is checked for the page's own parts: a boundary further up would
    // replace the header and the composer with its "Loading..." for as long as a view's code loads.
    await driver().executeScript(`
      window.__pageLost = []
      const check = () => {
        if (!document.querySelector('[data-component="session-header"]') || !document.querySelector('${EDITOR}'))
          window.__pageLost.push(document.body.innerText.slice(0, 120))
      }
      window.__pageWatch = new MutationObserver(check)
      window.__pageWatch.observe(document.body, { childList: true, subtree: true })`)
    await typePrompt('Show the tools #tools')
    await waitForScript(driver(), count('[data-component="tool-trigger"][data-tool="edit"]'), 'the edit card never showed', PATIENT)
    await waitIdle(korth.server, toolsSession)
    // The edit card's diff is the launch's first: its view's code loads now, under the watch.
    await openLastTurnSteps(korth.app)
    await waitForScript(driver(), count(`${LAST_TURN} [data-component="tool-trigger"][data-tool="edit"]`), 'the steps did not open')
    if (!(await driver().executeScript(count('[data-component="edit-content"]'))))
      await clickAt(korth.app, '[data-component="tool-trigger"][data-tool="edit"]')
    await waitForScript(
      driver(),
      'return !!document.querySelector(\'[data-component="edit-content"] [data-component="diff"]\')',
      'the edit card did not show its diff',
    )
    await painted(driver())
    const lost = await driver().executeScript<string[]>('window.__pageWatch.disconnect(); return window.__pageLost')
    expect(lost).toEqual([])
    await korth.app.screenshot('column-tools-loaded')
  })

  it('shows the new turn after a prompt sent with the terminal panel open', async () => {
    await openSession(driver(), toolsSession)
    await waitForScript(driver(), count(LAST_TURN), 'the session has no turn')
    key('ctrl+grave')
    await waitForScript(
      driver(),
      count('[data-component="terminal-panel"] [data-component="terminal"]'),
      'the terminal panel did not open',
      PATIENT,
    )
    // The pane takes the focus once its socket is open; the click in the composer takes it back.
    await waitForScript(
      driver(),
      'return !!document.activeElement?.closest(\'[data-component="terminal-panel"]\')',
      'the terminal never took the focus',
      PATIENT,
    )
    await typePrompt('Fail please #error')
    await waitForScript(
      driver(),
      `return document.querySelector('${LAST_TURN} [data-slot="user-message-text"]')?.textContent === 'Fail please #error'`,
      'the prompt never showed as a turn',
    )
    await waitForScript(driver(), `return !!document.querySelector('${LAST_TURN} .error-card')`, 'no error card', PATIENT)
    await waitIdle(korth.server, toolsSession)
    await painted(driver())
    for (const part of [`${LAST_TURN} [data-slot="user-message-text"]`, `${LAST_TURN} .error-card`]) {
      const box = (await inView(part))!
      expect(box.top, part).toBeGreaterThanOrEqual(box.viewTop - 1)
      expect(box.bottom, part).toBeLessThanOrEqual(box.viewBottom + 1)
    }
    await korth.app.screenshot('column-terminal-open-sent')
    key('ctrl+grave')
    await waitForScript(driver(), 'return !document.querySelector(\'[data-component="terminal-panel"]\')', 'the terminal panel stayed')
  })

  it('jumps with the rail to a turn of a long session that is not drawn yet', async () => {
    const id = (await createSession(korth.server, 'Long')).id
    for (let i = 1; i <= 30; i++) {
      await sendPrompt(korth.server, id, `Question ${i} of a long session`)
      await waitIdle(korth.server, id)
    }
    await openSession(driver(), id)
    await waitForScript(driver(), count('[data-slot="session-turn-wrapper"]'), 'the turns never showed')
    expect(await driver().executeScript(count('[data-slot="session-turn-wrapper"]'))).toBe(30)
    // Opened at its bottom: the first turn is only a box of its estimated height.
    await waitForScript(
      driver(),
      `return document.querySelector('${LAST_TURN} [data-slot="user-message-text"]')?.textContent === 'Question 30 of a long session'`,
      'the last turn was not drawn',
    )
    const first = '[data-slot="session-turn-wrapper"]:first-child'
    expect(await driver().executeScript(`return document.querySelector('${first}').dataset.drawn`)).toBe('false')

    await pointAtRail(korth.app)
    await clickAt(korth.app, '[data-slot="message-nav-tooltip-content"] [data-slot="message-nav-message-button"]', 0)
    // The first turn is drawn and stands at the top of the view, and the address names it.
    await waitForScript(
      driver(),
      `const s = document.querySelector('${SCROLLER}').getBoundingClientRect(), t = document.querySelector('${first}')
       return t.dataset.drawn === 'true' && t.querySelector('[data-slot="user-message-text"]')?.textContent === 'Question 1 of a long session' &&
         Math.abs(t.getBoundingClientRect().top - s.top) < 4 && location.hash === '#' + t.id`,
      'the first turn did not come drawn to the top',
      PATIENT,
    )
    // The turns far below it are boxes again; the newest stays drawn, as it is the one that works.
    await waitForScript(
      driver(),
      `return document.querySelector('[data-slot="session-turn-wrapper"]:nth-child(29)').dataset.drawn === 'false'`,
      'a turn far from the view stayed drawn',
    )
    sendX(korth.app, 'mousemove', '900', '500')
    await painted(driver())
    await korth.app.screenshot('column-rail-long-jump')
  })

  it('keeps the narrow review where it was left, and the whole dock clear of the conversation', async () => {
    await windowSize(driver(), 700, 800)
    await openSession(driver(), toolsSession)
    const strip = '.session-mobile-tabs [data-slot="tabs-trigger"]'
    const filesTab = () =>
      driver().executeScript<number>(
        `return [...document.querySelectorAll('${strip}')].findIndex((tab) => /^\\d+ Files Changed$/.test(tab.textContent.trim()))`,
      )
    await waitForScript(driver(), count(strip), 'the narrow layout shows no Session / Files Changed strip')

    // The dock's whole height, its fading top and padding included, is what it covers.
    const heights = await waitForScript<{ property: string; dock: number }>(
      driver(),
      `const column = document.querySelector('[data-slot="session-page-column"]')
       const dock = document.querySelector('[data-slot="session-page-dock"]').getBoundingClientRect().height
       const property = column.style.getPropertyValue('--prompt-height')
       return property && { property, dock }`,
      'the column never took the prompt height',
    )
    expect(heights.property).toBe(`${Math.ceil(heights.dock)}px`)
    // At the bottom, the last turn's end shows above the composer.
    await driver().executeScript(`const s = document.querySelector('${SCROLLER}'); s.scrollTop = s.scrollHeight`)
    await painted(driver())
    const end = (await inView(`${LAST_TURN} .error-card`))!
    expect(end.bottom).toBeLessThanOrEqual(end.viewBottom + 1)
    await korth.app.screenshot('column-narrow-dock')

    await clickAt(korth.app, strip, await filesTab())
    const review = '.session-page-narrow-review-root'
    await waitForScript(driver(), count(`${review} [data-slot="accordion-item"]`), 'the narrow review lists no file')
    if (!(await driver().executeScript(count(`${review} [data-slot="accordion-item"][data-expanded]`)))) {
      const expand = await indexOfText(driver(), `${review} button`, 'Expand all')
      await clickAt(korth.app, `${review} button`, expand)
    }
    await waitForScript(
      driver(),
      `const r = document.querySelector('${review}'); return r.scrollHeight > r.clientHeight + 600`,
      'the review never grew taller than the window',
      PATIENT,
    )
    // Real wheel turns down over the review.
    const box = (await rectOf(driver(), review))!
    await turnWheel(korth.app, box.x + box.width / 2, box.y + 200, '5', 6)
    const scrolled = await waitForScript<number>(
      driver(),
      `return document.querySelector('${review}').scrollTop > 200 && document.querySelector('${review}').scrollTop`,
      'the wheel did not scroll the review',
    )
    // The position is written at most once a frame; let the wheel's glide end first.
    const left = await scrollRests(driver(), review, 'after the wheel over the review')
    expect(left).toBeGreaterThanOrEqual(scrolled)

    await clickAt(korth.app, strip, await indexOfText(driver(), strip, 'Session'))
    await waitForScript(
      driver(),
      `return !document.querySelector('${review}') && !!document.querySelector('${SCROLLER}')`,
      'the conversation did not come back',
    )
    await clickAt(korth.app, strip, await filesTab())
    await waitForScript(driver(), `return !!document.querySelector('${review}')`, 'the review did not come back')
    // The position comes back once the diff is drawn tall enough again.
    await driver().wait(
      async () => Math.abs((await driver().executeScript<number>(`return document.querySelector('${review}').scrollTop`)) - left) <= 2,
      PATIENT,
      'the review did not come back to where it was left',
    )
    await painted(driver())
    await korth.app.screenshot('column-narrow-review-kept')
  })

  it("toggles the side panel with a click pressed on a stroke of the header toggle's icon", async () => {
    await windowSize(driver(), 1280, 860)
    await openSession(driver(), (await createSession(korth.server, 'Panel toggle')).id)
    const toggle = '[data-slot="session-header-panel-toggle"]'
    await waitForScript(driver(), count(toggle), 'the header shows no side-panel toggle')
    const panelOpen = () => driver().executeScript<boolean>(`return !!document.querySelector('[data-slot="session-page-side-panel"]')`)
    const shownIcon = () =>
      driver().executeScript<string | null>(
        `return document.querySelector('${toggle} [data-slot="session-header-panel-icon"][data-shown]')?.dataset.icon ?? null`,
      )
    // Where the press lands, as the page has it.
    await driver().executeScript(`
      if (!window.__e2ePressWatched) addEventListener('pointerdown', (event) => (window.__e2ePressed = event.target.tagName), true)
      window.__e2ePressWatched = true`)
    const header = (await rectOf(driver(), '[data-component="session-header"]'))!
    for (const pass of [1, 2]) {
      // Each press starts from the pointer away from the toggle.
      sendX(korth.app, 'mousemove', String(Math.round(header.x + header.width / 2)), String(Math.round(header.y + header.height / 2)))
      await waitForScript(driver(), `return !document.querySelector('${toggle}:hover')`, 'the pointer stayed on the toggle')
      const wasOpen = await panelOpen()
      const side = wasOpen ? 'right' : 'left'
      await driver().wait(async () => (await shownIcon()) === `layout-${side}`, PATIENT, `the toggle did not rest on layout-${side}`)
      // The engine's own hit test names the points of the icon's strokes; the middle of the topmost
      // row of them lies on the frame's top edge, which the icon of every state draws.
      const stroke = await driver().executeScript<[number, number] | null>(
        `const box = document.querySelector('${toggle} [data-shown] svg').getBoundingClientRect()
         const hits = []
         for (let y = Math.floor(box.top); y <= box.bottom; y++)
           for (let x = Math.floor(box.left); x <= box.right; x++) {
             const at = document.elementFromPoint(x, y)
             if (at?.tagName === 'path' && at.closest('${toggle}')) hits.push([x, y])
           }
         const top = hits.filter(([, y]) => y === hits[0]?.[1])
         return top[Math.floor(top.length / 2)] ?? null`,
      )
      expect(stroke, 'no point of the toggle hits a stroke of its icon').not.toBeNull()
      const [x, y] = stroke!
      sendX(korth.app, 'mousemove', String(x), String(y))
      await driver().wait(
        async () => (await shownIcon()) === `layout-${side}-partial`,
        PATIENT,
        'the toggle did not show the pointer over it',
      )
      await driver().executeScript('window.__e2ePressed = null')
      sendX(korth.app, 'mousedown', '1')
      await driver().wait(async () => (await shownIcon()) === `layout-${side}-full`, PATIENT, 'the toggle did not show the press')
      expect(await driver().executeScript<string>('return window.__e2ePressed'), 'the press did not land on a stroke').toBe('path')
      if (pass === 1) {
        await painted(driver())
        await korth.app.screenshot('header-toggle-pressed-on-stroke')
      }
      sendX(korth.app, 'mouseup', '1')
      await driver().wait(
        async () => (await panelOpen()) !== wasOpen,
        PATIENT,
        `a click pressed on the icon's stroke at ${x},${y} did not ${wasOpen ? 'close' : 'open'} the side panel`,
      )
    }
    await painted(driver())
    await korth.app.screenshot('header-toggle-clicked-on-stroke')
  })
})
