// Files dragged from another window onto "main": the page gets the framework's drag events with the
// paths, and the window stays on the app's own page instead of opening the file.
import type { ChildProcess } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, expect, it } from 'vitest'
import { type AppSession, dragFilesOnto, invokeInPage, launchApp, PATIENT } from './harness'

let app: AppSession
let source: ChildProcess | undefined
const folder = mkdtempSync(path.join(os.tmpdir(), 'korth-drop-'))
const files = [path.join(folder, 'plan.txt'), path.join(folder, 'photo one.png')]

beforeAll(async () => {
  for (const f of files) writeFileSync(f, 'x')
  app = await launchApp()
  await app.driver.wait(async () => (await app.driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
  await app.driver.executeScript(`window.__drops = []
    for (const name of ['weft://drag-enter', 'weft://drag-drop', 'weft://drag-leave'])
      window.__WEFT__.event.listen(name, (e) => window.__drops.push([name, e.payload.paths]))`)
})
afterAll(async () => {
  source?.kill()
  await app?.close()
  rmSync(folder, { recursive: true, force: true })
})

it('hands dropped files to the page as drag events', async () => {
  source = await dragFilesOnto(app, files, [520, 420])

  await app.driver.wait(() => app.driver.executeScript<boolean>("return window.__drops.some(([n]) => n === 'weft://drag-drop')"), PATIENT)
  const drops = await app.driver.executeScript<[string, string[]][]>('return window.__drops')
  expect(drops[0]).toEqual(['weft://drag-enter', []])
  expect(drops.find(([n]) => n === 'weft://drag-drop')).toEqual(['weft://drag-drop', files])
  expect(await app.driver.getCurrentUrl()).toMatch(/^korth:\/\/localhost\//)
})

it('lets the page read a dropped file, and only a dropped one', async () => {
  expect(await invokeInPage(app.driver, 'read_file_as_base64', { path: files[0] })).toEqual({ ok: true, value: 'eA==' })
  const sibling = path.join(folder, 'never-dropped.txt')
  writeFileSync(sibling, 'y')
  const refused = await invokeInPage(app.driver, 'read_file_as_base64', { path: sibling })
  expect(refused.ok).toBe(false)
})
