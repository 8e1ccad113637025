// The dialog service's message boxes in the real window, answered from the keyboard.
import { execFileSync } from 'node:child_process'
import { afterAll, beforeAll, expect, it } from 'vitest'
import { type AppSession, launchApp, PATIENT, waitFor } from './harness'

let app: AppSession
beforeAll(async () => {
  app = await launchApp()
  await app.driver.wait(async () => (await app.driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
})
afterAll(async () => app?.close())

it.each([
  ['message', 'Failed to check for updates', 'Update Check Failed', ['Return'], null],
  ['ask', 'Install the update and relaunch?', 'Update Downloaded', ['Return'], false], // "No" has the focus
  ['ask', 'Install the update and relaunch?', 'Update Downloaded', ['Tab', 'Return'], true],
  ['confirm', 'Discard the draft?', 'Confirm', ['Escape'], false],
])('%s "%s" answered with %j', async (kind, text, title, keys, expected) => {
  const env = { ...process.env, DISPLAY: app.display }
  await app.driver.executeScript(
    `window.__answer = 'pending'
     window.__WEFT__.dialog[arguments[0]](arguments[1], { title: arguments[2] })
       .then((a) => { window.__answer = a }, (e) => { window.__answer = 'error ' + e })`,
    kind,
    text,
    title,
  )
  let id = ''
  await waitFor(() => {
    try {
      id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { env })
        .toString()
        .trim()
        .split('\n')[0]
    } catch {
      /* not shown yet */
    }
    return id !== ''
  }, PATIENT)
  expect(id).not.toBe('')
  expect(await app.driver.executeScript('return window.__answer')).toBe('pending')
  execFileSync('xdotool', ['windowfocus', '--sync', id], { env })
  execFileSync('xdotool', ['key', ...keys], { env })
  await app.driver.wait(() => app.driver.executeScript<boolean>("return window.__answer !== 'pending'"), PATIENT)
  expect(await app.driver.executeScript('return window.__answer')).toBe(expected)
})
