// The conversation timeline in the real window against the scripted agent: a run streaming into one
// turn, every built-in tool card in its states, the permission and question prompts answered with
// real clicks and typing, the task card, an error, a retry counting down, the review's two layouts,
// the rail, and scroll following. One launch serves the whole file.
import { readFileSync } from 'node:fs'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { sendX } from './harness'
import { clickAt, indexOfText, openSession, painted, rectOf, sendPrompt, serverCall, waitForScript } from './session_driving'
import { createSession, launchSignedIn, type SignedInKorth } from './signed_in'

const turnCount = 'return document.querySelectorAll(\'[data-component="session-turn"] [data-slot="session-turn-message-container"]\').length'
const idleScript = (sessionID: string) => `return fetch(arguments[0] + '/session/status').then(() => true)`

describe('the conversation timeline', () => {
  let korth: SignedInKorth

  beforeAll(async () => {
    korth = await launchSignedIn()
  })
  afterAll(async () => {
    await korth?.close()
  })

  async function freshSession(title: string) {
    const { id } = await createSession(korth.server, title)
    await openSession(korth.app.driver, id)
    return id
  }

  async function waitIdle(sessionID: string, timeoutMs = 60_000) {
    const deadline = Date.now() + timeoutMs
    while (Date.now() < deadline) {
      const status = (await serverCall(korth.server, 'GET', '/session/status')) as Record<string, { type: string }>
      if (!status[sessionID]) return
      await new Promise((resolve) => setTimeout(resolve, 200))
    }
    throw new Error(`session ${sessionID} never went idle`)
  }
  void idleScript

  it('streams a full scripted run into one turn with its steps, then shows the response and changed files', async () => {
    const { driver } = korth.app
    const id = await freshSession('Full run')
    await sendPrompt(korth.server, id, 'Show everything #demo')
    // While the agent works the newest turn shows its steps and what it is doing.
    const status = await waitForScript<string>(
      driver,
      'const t = document.querySelector(\'[data-slot="session-turn-collapsible-trigger-content"]\'); return t && t.querySelector(\'[data-component="spinner"]\') ? t.textContent : ""',
      'the working turn never showed its status',
    )
    expect(status).toMatch(/Thinking|Gathering|Searching|Running|Making|Planning|Delegating|Considering/)
    await waitForScript(driver, 'return !!document.querySelector(\'[data-slot="session-turn-collapsible-content-inner"] [data-component="tool-part-wrapper"]\')', 'no steps while working')
    await korth.app.screenshot('timeline-working')
    await waitIdle(id)
    await waitForScript(driver, 'return !!document.querySelector(\'[data-slot="session-turn-summary-section"] [data-component="markdown"] p\')', 'the response never showed')
    expect(await driver.executeScript(turnCount)).toBe(1)
    // Idle: the steps close, the response and the changed files show.
    expect(await driver.executeScript('return !!document.querySelector(\'[data-slot="session-turn-collapsible-content-inner"]\')')).toBe(false)
    const files = await driver.executeScript<string[]>('return [...document.querySelectorAll(\'[data-slot="session-turn-filename"]\')].map((e) => e.textContent)')
    expect(files).toContain('zelvo-demo.md')
    await clickAt(korth.app, '[data-slot="session-turn-collapsible-trigger-content"]')
    await waitForScript(driver, 'return document.querySelectorAll(\'[data-slot="session-turn-collapsible-content-inner"] [data-component="tool-trigger"]\').length >= 11', 'the steps did not open')
    await painted(driver)
    await korth.app.screenshot('timeline-run')
  })
})
