// Undo and redo of turns and the model choice, in the real window against the stand-in: prompts
// typed into the composer, commands from the palette, the model from the composer's popover.
import { mkdtempSync, rmSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { PATIENT, sendX } from './harness'
import { clickAt, indexOfText, openSession, painted, serverCall, waitForScript } from './session_driving'
import { createSession, launchSignedIn, type SignedInKorth } from './signed_in'

const count = (css: string) => `return document.querySelectorAll(${JSON.stringify(css)}).length`

describe('undo, redo and the model of the next prompt', () => {
  let korth: SignedInKorth
  const project = mkdtempSync(path.join(os.tmpdir(), 'korth-undo-project-'))

  beforeAll(async () => {
    korth = await launchSignedIn({ cwd: project })
    // The sign-in stand-ins listen on fixed ports another test run may be holding a while.
  }, 600_000)
  afterAll(async () => {
    await korth?.close()
    rmSync(project, { recursive: true, force: true })
  })

  const driver = () => korth.app.driver
  const key = (...keys: string[]) => sendX(korth.app, 'key', '--delay', '60', ...keys)
  const type = (text: string) => sendX(korth.app, 'type', '--delay', '40', text)

  it('undoes the last turn into the composer and redoes it; a model chosen in the popover sends the next prompt', async () => {
    const { id } = await createSession(korth.server, 'Undo')
    await openSession(driver(), id)
    const EDITOR = '[data-slot="prompt-input-editor"]'
    const editorText = () => driver().executeScript<string>(`return document.querySelector('${EDITOR}')?.textContent ?? ''`)
    const userTexts = async () => {
      const messages = (await serverCall(korth.server, 'GET', `/session/${id}/message`)) as {
        info: { role: string; model?: { modelID: string } }
        parts: { type: string; text?: string }[]
      }[]
      return messages
        .filter((m) => m.info.role === 'user')
        .map((m) => ({ text: m.parts.find((p) => p.type === 'text')?.text, model: m.info.model?.modelID }))
    }
    const turns = () => driver().executeScript<number>(count('[data-slot="session-turn-wrapper"]'))
    const idle = async () => {
      await driver().wait(
        async () => !((await serverCall(korth.server, 'GET', '/session/status')) as Record<string, unknown>)[id],
        60_000,
        'the session never went idle',
      )
    }
    const palette = async (title: string) => {
      await clickAt(korth.app, '[data-component="session-header"]')
      key('ctrl+shift+p')
      await waitForScript(driver(), `return document.activeElement?.matches('[data-slot="list-search"] input')`, 'the palette did not open')
      type(title)
      await waitForScript(
        driver(),
        `return [...document.querySelectorAll('[data-slot="list-item"][data-active="true"]')].some((row) => row.textContent.includes(${JSON.stringify(title)}))`,
        `the palette did not offer ${title}`,
      )
      key('Return')
    }
    const closed = () => waitForScript(driver(), `return !document.querySelector('[data-component="dialog"]')`, 'the palette stayed open')

    // An older model is hidden at first: "Choose model", then "Manage models" shows it.
    await palette('Choose model')
    await waitForScript(driver(), count('[data-component="model-select-dialog"]'), 'the model dialog did not open')
    await clickAt(korth.app, '[data-component="model-select-dialog"] > button')
    await waitForScript(
      driver(),
      `return [...document.querySelectorAll('[data-slot="dialog-title"]')].some((t) => t.textContent === 'Manage models')`,
      'Manage models did not open',
    )
    const row = await indexOfText(driver(), '[data-slot="model-row"] [data-slot="model-name"]', 'Scripted Mini')
    await clickAt(korth.app, '[data-slot="model-row"] [data-slot="switch-control"]', row)
    await waitForScript(
      driver(),
      `return document.querySelectorAll('[data-slot="model-row"] [data-component="switch"]')[${row}].hasAttribute('data-checked')`,
      'the switch did not turn on',
    )
    await painted(driver())
    await korth.app.screenshot('periphery-manage-models')
    key('Escape')
    await waitForScript(driver(), `return !document.querySelector('[data-component="dialog"]')`, 'Manage models stayed open')

    // The model for the next prompt comes from the composer's popover.
    await clickAt(korth.app, '[data-slot="composer-model-chooser"], [data-slot="model-selector-trigger"]')
    await waitForScript(
      driver(),
      count('[data-component="model-selector-popover"] [data-slot="list-item"]'),
      'the model popover listed nothing',
    )
    await painted(driver())
    await korth.app.screenshot('periphery-model-popover')
    const mini = await indexOfText(driver(), '[data-component="model-selector-popover"] [data-slot="model-name"]', 'Scripted Mini')
    expect(mini).toBeGreaterThanOrEqual(0)
    await clickAt(korth.app, '[data-component="model-selector-popover"] [data-slot="model-name"]', mini)
    await waitForScript(driver(), `return !document.querySelector('[data-component="model-selector-popover"]')`, 'the popover stayed open')

    for (const text of ['first prompt', 'second prompt']) {
      await clickAt(korth.app, EDITOR)
      type(text)
      key('Return')
      await driver().wait(async () => (await userTexts()).some((m) => m.text === text), PATIENT, `${text} never reached the server`)
      await idle()
    }
    expect(await userTexts()).toEqual([
      { text: 'first prompt', model: 'scripted-mini' },
      { text: 'second prompt', model: 'scripted-mini' },
    ])
    await driver().wait(async () => (await turns()) === 2, PATIENT, 'the two turns never showed')

    await palette('Undo')
    await closed()
    await driver().wait(async () => (await turns()) === 1, PATIENT, 'undo left the turn')
    await driver().wait(async () => (await editorText()) === 'second prompt', PATIENT, 'undo did not put the prompt back')
    await painted(driver())
    await korth.app.screenshot('periphery-undo')

    await palette('Redo')
    await closed()
    await driver().wait(async () => (await turns()) === 2, PATIENT, 'redo did not bring the turn back')
    await driver().wait(async () => (await editorText()) === '', PATIENT, 'redo left the prompt in the composer')
    await painted(driver())
    await korth.app.screenshot('periphery-redo')
  })
})
