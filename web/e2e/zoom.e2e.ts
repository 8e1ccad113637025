import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type AppSession, launchApp, PATIENT, sendX } from './harness'

describe('page zoom keys', () => {
  let app: AppSession

  beforeAll(async () => {
    app = await launchApp()
  })
  afterAll(async () => {
    await app?.close()
  })

  it('zooms with Ctrl =, Ctrl -, Ctrl 0 and Ctrl + wheel', async () => {
    const { driver } = app
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
    // The layout width shrinks as the page zoom grows: 1920 px of window at 110 % is 1745 CSS px.
    const width = () => driver.executeScript<number>('return window.innerWidth')
    const full = await width()
    const steps: [string[], number][] = [
      [['key', 'ctrl+equal'], Math.floor(full / 1.1)],
      [['key', 'ctrl+minus', 'ctrl+minus'], Math.floor(full / 0.9)],
      [['key', 'ctrl+0'], full],
      [['keydown', 'ctrl', 'click', '4', 'keyup', 'ctrl'], Math.floor(full / 1.1)], // wheel up
      [['keydown', 'ctrl', 'click', '5', 'keyup', 'ctrl'], full], // wheel down
    ]
    for (const [input, expected] of steps) {
      sendX(app, ...input)
      let seen = 0
      await driver
        .wait(async () => (seen = await width()) === expected, PATIENT)
        .catch(() => expect(seen, `after ${input.join(' ')}`).toBe(expected))
    }
  })
})
