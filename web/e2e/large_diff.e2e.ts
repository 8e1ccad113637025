// A large change in the review, in the real window: the agent rewrites a 3,000-line file, and the
// review's diff draws only the lines near the view, drawing more as the user turns the wheel down to
// the end of the file. A rewrite too large to compare within the diff worker's time limit shows the
// new file as it is, and the page still draws the other diffs. The review's view button opens the
// file as a tab, which takes the button's focus.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { PATIENT, sendX } from './harness'
import {
  clickAt,
  drawnRectOf,
  indexOfText,
  LAST_TURN,
  openCard,
  openLastTurnSteps,
  openSession,
  painted,
  rectOf,
  sendPrompt,
  serverCall,
  waitForScript,
  waitIdle,
} from './session_driving'
import { createSession, launchSignedIn, type SignedInKorth } from './signed_in'

const REVIEW = '[data-slot="session-page-side-panel"] [data-component="session-review"]'
const LINES = 3000
// A rewrite of every line of a 20,000-line file took the worker about 30 s to compare in the window on
// a loaded machine but under its 10 s limit on a quiet one; comparing a rewrite grows with the square
// of its size, so this one passes the limit on any machine.
const HUGE = 50_000

describe('a large diff in the review', () => {
  let korth: SignedInKorth
  const project = mkdtempSync(path.join(os.tmpdir(), 'korth-large-diff-'))

  beforeAll(async () => {
    writeFileSync(path.join(project, 'README.md'), '# Project\n')
    // The file the scripted agent rewrites: every old line goes.
    writeFileSync(path.join(project, 'zelvo-demo.md'), Array.from({ length: LINES }, (_, i) => `old line ${i + 1}`).join('\n') + '\n')
    korth = await launchSignedIn({ cwd: project })
  })
  afterAll(async () => {
    await korth?.close()
    rmSync(project, { recursive: true, force: true })
  })

  /** The review diff's drawn line numbers, first and last, and how many lines are drawn. */
  const drawn = () =>
    korth.app.driver.executeScript<{ virtualized: string | null; count: number; first: number; last: number }>(`
      const diff = document.querySelector('${REVIEW} [data-component="diff"]')
      const host = diff && [diff, ...diff.querySelectorAll('*')].find((e) => e.shadowRoot)
      const numbers = [...(host?.shadowRoot.querySelectorAll('[data-line]') ?? [])].map((e) => Number(e.getAttribute('data-line')))
      return { virtualized: diff?.getAttribute('data-virtualized') ?? null, count: numbers.length, first: Math.min(...numbers), last: Math.max(...numbers) }`)

  it('draws the lines near the view and the rest as the user scrolls to them', async () => {
    const driver = korth.app.driver
    const { id } = await createSession(korth.server, 'Large rewrite')
    await openSession(driver, id)
    await sendPrompt(korth.server, id, 'Rewrite the notes #tools')
    await driver.wait(async () => !((await serverCall(korth.server, 'GET', '/session/status')) as Record<string, unknown>)[id], 60_000)
    await waitForScript(
      driver,
      `return document.querySelectorAll('${REVIEW} [data-slot="accordion-item"]').length`,
      'the review lists no file',
      PATIENT,
    )
    if (
      !(await driver.executeScript<number>(
        `return document.querySelectorAll('${REVIEW} [data-slot="accordion-item"][data-expanded]').length`,
      ))
    ) {
      const index = await indexOfText(driver, `${REVIEW} button`, 'Expand all')
      await clickAt(korth.app, `${REVIEW} button`, index)
    }
    await driver.wait(async () => (await drawn()).count > 0, PATIENT, 'the diff drew no line')
    const top = await drawn()
    expect(top.virtualized).toBe('true')
    expect(top.first).toBe(1)
    expect(top.count).toBeLessThan(LINES / 3)
    await painted(driver)
    await korth.app.screenshot('review-large-diff-top')

    // The wheel, over the review, down to the end of the file.
    const panel = (await rectOf(driver, REVIEW))!
    const x = String(Math.round(panel.x + panel.width / 2))
    const y = String(Math.round(panel.y + panel.height / 2))
    await driver.wait(
      async () => {
        sendX(korth.app, 'mousemove', x, y, 'click', '--repeat', '40', '--delay', '5', '5')
        return (await drawn()).last >= LINES
      },
      60_000,
      'the end of the file was never drawn',
    )
    const bottom = await drawn()
    expect(bottom.count).toBeLessThan(LINES / 3)
    expect(bottom.first).toBeGreaterThan(1)
    await painted(driver)
    await korth.app.screenshot('review-large-diff-end')
  })

  it("opens the file with the review's view button, whose focus goes to the file's tab", async () => {
    const driver = korth.app.driver
    const rect = await drawnRectOf(driver, `${REVIEW} [data-slot="session-review-view-button"]`)
    sendX(korth.app, 'mousemove', String(Math.round(rect.x + rect.width / 2)), String(Math.round(rect.y + rect.height / 2)), 'click', '1')
    // The review leaves for the file's tab, and the button with it: the focus it had is on that tab.
    const focused = await waitForScript<string>(
      driver,
      `const tab = document.activeElement
       return !document.querySelector(arguments[0]) && tab?.matches('[role="tab"][aria-selected="true"]') ? tab.dataset.key : null`,
      "the file's tab did not take the focus",
      PATIENT,
      REVIEW,
    )
    expect(focused).toBe('file://zelvo-demo.md')
    await korth.app.screenshot('review-view-file-focus')
  })

  const lines = (word: string) => Array.from({ length: HUGE }, (_, i) => `${word} line ${i + 1}`).join('\n') + '\n'
  /** Page script: the lines the file view has drawn (in its viewer's shadow root), given the view's selector. */
  const DRAWN_LINES = `const view = document.querySelector(arguments[0])
    const host = view && [view, ...view.querySelectorAll('*')].find((e) => e.shadowRoot)
    const drawn = [...(host?.shadowRoot.querySelectorAll('[data-line]') ?? [])]`

  it('keeps answering while the open file grows to 50,000 lines, and draws only the lines near the view', async () => {
    const driver = korth.app.driver
    // The file's tab, opened by the test before, is the one shown.
    writeFileSync(path.join(project, 'zelvo-demo.md'), lines('old'))
    const code = await waitForScript<{ count: number; first: string }>(
      driver,
      `${DRAWN_LINES}
       return drawn.length ? { count: drawn.length, first: drawn[0].textContent } : null`,
      'the file tab never drew the grown file',
      60_000,
      '[data-component="code"][data-virtualized="true"]',
    )
    expect(code.first).toContain('old line 1')
    expect(code.count).toBeLessThan(LINES / 3)
    await painted(driver)
    await korth.app.screenshot('file-tab-grown-to-50000-lines')
    // The wheel over the file draws the lines it brings into view, and drops those it takes away.
    const view = (await rectOf(driver, '[data-component="code"]'))!
    const at = [String(Math.round(view.x + view.width / 2)), String(Math.round(Math.min(view.y + 200, 700)))]
    const scrolled = await driver.wait(
      async () => {
        sendX(korth.app, 'mousemove', ...at, 'click', '--repeat', '20', '--delay', '5', '5')
        const numbers = await driver.executeScript<number[]>(
          `${DRAWN_LINES}
           return drawn.map((e) => Number(e.getAttribute('data-line')))`,
          '[data-component="code"]',
        )
        return Math.min(...numbers) > 200 ? numbers : undefined
      },
      60_000,
      'the wheel never brought later lines of the file into view',
    )
    expect(scrolled!.length).toBeLessThan(LINES / 3)
  })

  it("shows a rewrite too large to compare in time as the new file, and still draws the edit's diff", async () => {
    const driver = korth.app.driver
    const file = path.join(project, 'zelvo-demo.md')
    writeFileSync(file, lines('old'))
    const { id } = await createSession(korth.server, 'Rewrite past the limit')
    // The agent edits the file, allowed for the session from the first time it asks.
    await sendPrompt(korth.server, id, 'Add a line #permission')
    const asked = await driver.wait(async () => {
      const pending = (await serverCall(korth.server, 'GET', '/permission')) as { id: string; sessionID: string }[]
      return pending.find((request) => request.sessionID === id)?.id
    }, PATIENT)
    await serverCall(korth.server, 'POST', `/permission/${asked}/reply`, { reply: 'always' })
    await waitIdle(korth.server, id)
    // The user rewrites every line in an editor of their own, and the agent adds a line again: the
    // session's change to the file is now a rewrite of every line, while the edit's is one line.
    writeFileSync(file, lines('new'))
    await sendPrompt(korth.server, id, 'Add another line #permission')
    await waitIdle(korth.server, id)

    // The review's diff goes to the worker; the edit card is opened while it is compared.
    await openSession(driver, id)
    await waitForScript(
      driver,
      `return document.querySelector('${REVIEW} [data-slot="accordion-item"][data-expanded] [data-component="diff"]')`,
      'the review never opened the file',
      PATIENT,
    )
    await openLastTurnSteps(korth.app)
    await waitForScript(
      driver,
      `return !!document.querySelector('${LAST_TURN} [data-component="edit-trigger"]')`,
      'the steps never showed the edit',
    )
    await openCard(korth.app, `${LAST_TURN} [data-component="edit-trigger"]`)

    const seen = () =>
      driver.executeScript<{ plain: string | null; cardLines: number }>(`
        const card = document.querySelector('${LAST_TURN} [data-component="edit-content"] [data-component="diff"]')
        const host = card && [card, ...card.querySelectorAll('*')].find((e) => e.shadowRoot)
        return {
          plain: document.querySelector('${REVIEW} [data-slot="diff-plain"]')?.textContent ?? null,
          cardLines: host?.shadowRoot.querySelectorAll('[data-line]').length ?? 0,
        }`)
    // The review's comparison is given up and its view drawn plain, and the card's diff is drawn
    // meanwhile: which of the two comes first is the page's own affair, so the test waits for both.
    let drawn = await seen()
    await driver
      .wait(
        async () => (drawn = await seen()).cardLines > 0 && drawn.plain !== null,
        90_000,
        'the review never showed the rewrite plain, or the edit card never drew its diff',
      )
      .catch((error: Error) => {
        throw new Error(`${error.message}: ${JSON.stringify({ plain: drawn.plain?.slice(0, 40) ?? null, cardLines: drawn.cardLines })}`)
      })
    expect(drawn.plain!.startsWith('new line 1\nnew line 2\n')).toBe(true)
    expect(drawn.plain).toContain('Added after asking for permission.')
    await painted(driver)
    await korth.app.screenshot('review-diff-past-time-limit')
    // Its bounded waits add up to more than the suite's 120 s per test: each gets to fail with its own
    // message and what the page showed, rather than the whole test with none.
  }, 300_000)
})
