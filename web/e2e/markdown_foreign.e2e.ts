// Foreign markup in the conversation, in the real window: a listing imported with the code
// "<frameset>" reaches the listing card's output through the agent's real-estate tool, and the
// user's own "<frameset>" comes back quoted in the reply. The session opens, and opens again, with
// every part of the conversation drawn and the window never on its error page. Replies that cost the
// page far more than their size (a huge table, thousands of code spans or formulas, lists nested
// thousands deep) are drawn within the page's budget while keys typed into the composer show.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { MAX_ELEMENTS } from '../session/markdown_budget'
import { costlyCases } from '../session/markdown_hostile_cases'
import { PATIENT, sendX } from './harness'
import {
  clickAt,
  openCard,
  openSession,
  painted,
  sendPrompt,
  serverCall,
  waitForScript,
  LAST_TURN,
  openLastTurnSteps,
} from './session_driving'
import { createSession, launchSignedIn, type SignedInKorth } from './signed_in'

describe('foreign markup in the conversation', () => {
  let korth: SignedInKorth
  const project = mkdtempSync(path.join(os.tmpdir(), 'korth-foreign-markup-'))

  beforeAll(async () => {
    writeFileSync(path.join(project, 'README.md'), '# Project\n')
    korth = await launchSignedIn({ cwd: project })
  })
  afterAll(async () => {
    await korth?.close()
    rmSync(project, { recursive: true, force: true })
  })

  /** What the window shows of the session: its error page, or the parts that must be there. */
  const look = () =>
    korth.app.driver.executeScript<{ errorPage: boolean; user: string; reply: string; listing: string; failed: number }>(`
      const q = (css) => document.querySelector(css)
      const card = q('${LAST_TURN} [data-component="tool-trigger"][data-tool="listing"]')?.closest('[data-component="collapsible"]')
      return {
        errorPage: document.body.textContent.includes('Đã xảy ra lỗi'),
        user: q('${LAST_TURN} [data-component="user-message"]')?.textContent ?? '',
        reply: q('${LAST_TURN} [data-slot="session-turn-summary-section"] [data-component="markdown"]')?.textContent ?? '',
        listing: card?.querySelector('[data-component="tool-output"] [data-component="markdown"]')?.textContent ?? '',
        failed: document.querySelectorAll('[data-failed="true"]').length,
      }`)

  async function openListingCard() {
    const driver = korth.app.driver
    await openLastTurnSteps(korth.app)
    const trigger = `${LAST_TURN} [data-component="tool-trigger"][data-tool="listing"]`
    await waitForScript(driver, `return !!document.querySelector('${trigger}')`, 'no listing card', PATIENT)
    await openCard(korth.app, trigger)
    await waitForScript(
      driver,
      `return !!document.querySelector('${LAST_TURN} [data-component="tool-output"] [data-component="markdown"] table')`,
      'the listing card never drew its output',
      20_000,
    )
    await driver.executeScript(`document.querySelector('${trigger}').scrollIntoView({ block: 'start' })`)
    await painted(driver)
  }

  it('opens a session holding a frameset in the reply and in a tool output, and opens it again', async () => {
    const driver = korth.app.driver
    // The newest listing for sale is the one the agent's listing tool reports.
    await serverCall(korth.server, 'POST', '/zelvo/listings', {
      code: '<frameset>',
      price: 5_200_000_000,
      status: 'active',
      tags: { category: 'sale', address: '<FRAMESET cols="50%"> Lê Lợi', area: 72 },
    })
    const { id: session } = await createSession(korth.server, 'Frameset')
    const { id: other } = await createSession(korth.server, 'Another session')
    await openSession(driver, session)
    await sendPrompt(korth.server, session, 'Tin <frameset> còn bán không?\n\n<frameset> #realestate')
    await driver.wait(async () => !((await serverCall(korth.server, 'GET', '/session/status')) as Record<string, unknown>)[session], 60_000)
    await openListingCard()

    const first = await look()
    expect(first.errorPage).toBe(false)
    expect(first.failed).toBe(0)
    expect(first.user).toContain('Tin <frameset> còn bán không?')
    expect(first.reply).toContain('Tin  còn bán không?')
    expect(first.listing).toContain('Lê Lợi')
    expect(first.listing).toContain('5.2 tỷ')
    await korth.app.screenshot('markdown-frameset-session')

    // Opening the session again draws the same parts (from what was rendered before).
    await openSession(driver, other)
    await openSession(driver, session)
    await openListingCard()
    const again = await look()
    expect(again).toEqual(first)
    await korth.app.screenshot('markdown-frameset-session-again')
  })

  const EDITOR = '[data-slot="prompt-input-editor"]'
  const REPLY = `${LAST_TURN} [data-slot="session-turn-summary-section"] [data-component="markdown"]`

  it.each(costlyCases.map((c) => [c.name, c] as const))(
    'draws %s within the budget while the composer takes keys',
    async (name, { markdown, end }) => {
      const driver = korth.app.driver
      const { id } = await createSession(korth.server, name)
      await openSession(driver, id)
      await waitForScript(driver, `return !!document.querySelector('${EDITOR}')`, 'the composer never showed', 20_000)
      await clickAt(korth.app, EDITOR)
      // The stand-in writes the prompt back as the reply, whole, in one update.
      await sendPrompt(korth.server, id, `${markdown}\n\n#echo`)
      await waitForScript(driver, `return !!document.querySelector('${REPLY}')`, 'the reply never came', 60_000)
      // Typed while the reply is drawn: each key must show, not wait for the whole message.
      const typed = `typed over ${name}`
      sendX(korth.app, 'type', '--delay', '40', typed)
      await waitForScript(
        driver,
        `return document.querySelector('${EDITOR}').textContent === ${JSON.stringify(typed)}`,
        'the composer did not show the keys typed while the reply was drawn',
        15_000,
      )
      await waitForScript(
        driver,
        `return (document.querySelector('${REPLY}')?.textContent ?? '').includes(${JSON.stringify(end)})`,
        'the reply never showed its end',
        60_000,
      )
      const shown = await driver.executeScript<{ elements: number; failed: boolean; errorPage: boolean }>(`
        const reply = document.querySelector('${REPLY}')
        return {
          elements: reply.querySelectorAll('*').length,
          failed: reply.getAttribute('data-failed') === 'true',
          errorPage: document.body.textContent.includes('Đã xảy ra lỗi'),
        }`)
      expect(shown.elements).toBeLessThanOrEqual(MAX_ELEMENTS)
      expect(shown).toMatchObject({ failed: false, errorPage: false })
      await painted(driver)
      await korth.app.screenshot(`markdown-costly-${name.replace(/[^a-z0-9]+/gi, '-')}`)
      sendX(korth.app, 'key', '--delay', '60', 'ctrl+a', 'BackSpace')
    },
    180_000,
  )
})
