// Foreign markup in the conversation, in the real window: a listing imported with the code
// "<frameset>" reaches the listing card's output through the agent's real-estate tool, and the
// user's own "<frameset>" comes back quoted in the reply. The session opens, and opens again, with
// every part of the conversation drawn and the window never on its error page.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { openCard, openSession, painted, sendPrompt, serverCall, waitForScript, LAST_TURN, openLastTurnSteps } from './session_driving'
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
    await waitForScript(driver, `return !!document.querySelector('${trigger}')`, 'no listing card', 10_000)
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
})
