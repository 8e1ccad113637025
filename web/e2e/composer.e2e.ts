// The prompt composer in the real window against the zelvo-cli stand-in: typing, line breaks,
// pasting, mentions and their deletion keep the editor in its normal form; an input method's Enter
// does not send; "@" offers the server's files; a listed "/" command goes to the command operation;
// a full send creates the session and the reply streams in under it; a refused prompt rolls back;
// a file dropped on the window becomes an attachment. Keys, clicks and drops are real X input.
import { execFileSync, type ChildProcess } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { dragFilesOnto, sendX } from './harness'
import { clickAt, painted, serverCall, waitForScript } from './session_driving'
import { launchSignedIn, type SignedInKorth } from './signed_in'

const EDITOR = '[data-slot="prompt-input-editor"]'
let korth: SignedInKorth
const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-composer-'))

type Message = { info: { id: string; role: string }; parts: { id: string; type: string; text?: string; url?: string }[] }

/** The editor's top-level nodes: text in quotes (U+200B as "~"), "br", and pills as "@type:text". */
const editorShape = () =>
  korth.app.driver.executeScript<string[]>(`
    const editor = document.querySelector('${EDITOR}')
    return [...editor.childNodes].filter((n) => !(n.nodeType === 3 && n.data === '')).map((n) => {
      if (n.nodeType === 3) return JSON.stringify(n.data.replaceAll('\\u200B', '~'))
      if (n.nodeName === 'BR') return 'br'
      return n.dataset && n.dataset.type ? '@' + n.dataset.type + ':' + n.textContent : '<' + n.nodeName.toLowerCase() + '>'
    })`)

const placeholderShown = () =>
  korth.app.driver.executeScript<boolean>('return !!document.querySelector(\'[data-slot="prompt-input-placeholder"]\')')
const sendDisabled = () =>
  korth.app.driver.executeScript<boolean>('return document.querySelector(\'[data-slot="composer-send"]\').disabled')
const typeText = (text: string) => sendX(korth.app, 'type', '--delay', '40', text)
const key = (...keys: string[]) => sendX(korth.app, 'key', '--delay', '60', ...keys)
const go = (path: string) =>
  korth.app.driver.executeScript(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))`, path)

/** Puts text on the display's clipboard. xclip stays behind to serve it (until the next copy takes the
 * clipboard, or the display ends), holding any pipe it was given open, so it gets none: a captured
 * output would block the test until it exits. */
function copy(text: string, type?: string) {
  execFileSync('xclip', ['-selection', 'clipboard', ...(type ? ['-t', type] : [])], {
    input: text,
    stdio: ['pipe', 'ignore', 'ignore'],
    env: { ...process.env, DISPLAY: korth.app.display },
  })
}

async function focusEmptyComposer() {
  await waitForScript(korth.app.driver, `return document.querySelector('${EDITOR}')`, 'the composer never showed')
  await clickAt(korth.app, EDITOR)
  key('ctrl+a', 'BackSpace')
  await korth.app.driver.wait(async () => (await editorShape()).length === 0, 5_000, 'the editor did not empty')
}

async function messagesOf(sessionID: string): Promise<Message[]> {
  return (await serverCall(korth.server, 'GET', `/session/${sessionID}/message`)) as Message[]
}

// The account stand-in's fixed port may be held by another run for a while. The server's request
// lines show which operation a "/" command reached.
beforeAll(async () => {
  korth = await launchSignedIn({ env: { ZELVO_LOG_REQUESTS: '1' } })
  await go('/session')
}, 300_000)
afterAll(async () => {
  await korth?.close()
  rmSync(scratch, { recursive: true, force: true })
})

describe('editing', () => {
  it('keeps the normal form through typing, Shift+Enter and deleting everything', async () => {
    await focusEmptyComposer()
    expect(await placeholderShown()).toBe(true)
    key('shift+Return')
    expect(await editorShape()).toEqual(['"~"', 'br', '"~"'])
    // Only a line break: the draft is still empty.
    expect(await placeholderShown()).toBe(true)
    expect(await sendDisabled()).toBe(true)
    key('BackSpace')
    typeText('a')
    key('shift+Return')
    typeText('b')
    expect(await editorShape()).toEqual(['"a"', 'br', '"b"'])
    expect(await placeholderShown()).toBe(false)
    expect(await sendDisabled()).toBe(false)
    await korth.app.screenshot('composer-multiline')
    key('BackSpace', 'BackSpace', 'BackSpace')
    await korth.app.driver.wait(async () => (await editorShape()).length === 0, 5_000)
    expect(await placeholderShown()).toBe(true)
  })

  it('pastes multi-line text as line breaks, and markup as plain text', async () => {
    await focusEmptyComposer()
    copy('one\ntwo\n\nthree')
    key('ctrl+v')
    await korth.app.driver.wait(async () => (await editorShape()).length > 0, 5_000, 'nothing was pasted')
    expect(await editorShape()).toEqual(['"one"', 'br', '"two"', 'br', '"~"', 'br', '"three"'])
    await focusEmptyComposer()
    copy('<b>bold</b><img src=x onerror="window.__pasted=1">', 'text/html')
    key('ctrl+v')
    await korth.app.driver.sleep(500)
    const shape = await editorShape()
    expect(shape.every((node) => node === 'br' || node.startsWith('"'))).toBe(true)
    expect(await korth.app.driver.executeScript('return window.__pasted ?? null')).toBeNull()
  })

  it('offers the server\'s files after "@", inserts a pill, and Backspace takes it out whole', async () => {
    writeFileSync(path.join(korth.server.directory, 'composer-e2e-notes.md'), '# notes\n')
    await focusEmptyComposer()
    typeText('see @composer-e2e')
    const row = await waitForScript<string>(
      korth.app.driver,
      `const rows = [...document.querySelectorAll('[data-kind="at"] [data-slot="composer-popover-row"]')]
       return rows.map((r) => r.textContent).find((t) => t.includes('composer-e2e-notes.md'))`,
      'the "@" popover did not offer the file',
    )
    expect(row).toContain('composer-e2e-notes.md')
    await korth.app.screenshot('composer-at-popover')
    key('Return')
    await korth.app.driver.wait(async () => (await editorShape()).some((node) => node.startsWith('@file')), 5_000, 'no pill')
    expect(await editorShape()).toEqual(['"see "', '@file:@composer-e2e-notes.md', '" "'])
    typeText('x')
    key('BackSpace', 'BackSpace', 'BackSpace')
    await korth.app.driver.wait(async () => !(await editorShape()).some((node) => node.startsWith('@')), 5_000, 'the pill stayed')
    expect(await editorShape()).toEqual(['"see "'])
  })

  it('does not send on Enter while an input method is composing', async () => {
    await focusEmptyComposer()
    typeText('ni')
    const composition = (type: string) =>
      korth.app.driver.executeScript(`document.querySelector('${EDITOR}').dispatchEvent(new CompositionEvent('${type}', { data: '' }))`)
    await composition('compositionstart')
    try {
      key('Return')
      await korth.app.driver.sleep(800)
      // The input method owns that Enter; without one in this display, the editor may take it as a line.
      expect(await korth.app.driver.getCurrentUrl()).toMatch(/\/session$/)
      expect((await editorShape())[0]).toBe('"ni"')
    } finally {
      await composition('compositionend')
    }
  })
})

describe('sending', () => {
  let sessionID = ''

  it('creates the session from the new-session view, posts the parts in order with their ids, and shows the reply', async () => {
    await go('/session')
    await focusEmptyComposer()
    typeText('Hello from the composer @composer-e2e')
    await waitForScript(
      korth.app.driver,
      `return document.querySelector('[data-kind="at"] [data-slot="composer-popover-row"]')`,
      'no "@" popover',
    )
    key('Return')
    typeText('please')
    key('Return')
    const url = await waitForScript<string>(
      korth.app.driver,
      `return /\\/session\\/ses_/.test(location.pathname) && location.pathname`,
      'no new session',
    )
    sessionID = url.split('/').pop()!
    const user = await waitForScript<string>(
      korth.app.driver,
      `return document.querySelector('[data-message-id]')?.getAttribute('data-message-id')`,
      'the user message never showed',
    )
    await waitForScript(korth.app.driver, `return document.body.textContent.includes('please')`, 'the prompt text never showed')
    const messages = await messagesOf(sessionID)
    const sent = messages.find((m) => m.info.role === 'user')!
    expect(sent.info.id).toBe(user)
    // The page's ids: the file part drawn before the message id, the text part after it.
    expect(sent.parts.map((p) => p.type)).toEqual(['file', 'text'])
    expect(sent.parts[0].id < sent.info.id.replace('msg_', 'prt_')).toBe(true)
    expect(sent.parts[1].id > sent.info.id.replace('msg_', 'prt_')).toBe(true)
    expect(sent.parts[1].text).toBe('Hello from the composer @composer-e2e-notes.md please')
    expect(sent.parts[0].url).toMatch(/^file:\/\/.*composer-e2e-notes\.md$/)
    await korth.app.driver.wait(async () => (await messagesOf(sessionID)).some((m) => m.info.role === 'assistant'), 20_000, 'no reply')
    await waitForScript(
      korth.app.driver,
      `return document.querySelector('[data-component="session-turn"] [data-component="markdown"]')`,
      'the reply never rendered',
      20_000,
    )
    await painted(korth.app.driver)
    await korth.app.screenshot('composer-sent')
  })

  it('sends a listed "/" command to the command operation', async () => {
    await focusEmptyComposer()
    typeText('/comp')
    await waitForScript(
      korth.app.driver,
      `return document.querySelector('[data-slash-id="zelvo.compact"][data-active="true"]')`,
      'no slash popover',
    )
    await korth.app.screenshot('composer-slash-popover')
    key('Return')
    expect(await editorShape()).toEqual(['"/compact "'])
    key('Return')
    await korth.app.driver.wait(() => korth.app.log().includes(`POST /session/${sessionID}/command`), 10_000, 'no command request')
    expect(korth.app.log()).toContain(`POST /session/${sessionID}/command 200`)
  })

  it('rolls back a prompt the server refuses and gives the draft back', async () => {
    await focusEmptyComposer()
    typeText('this one fails #http-500')
    key('Return')
    await waitForScript(
      korth.app.driver,
      `return [...document.querySelectorAll('[data-component="toast"]')].some((t) => t.textContent.includes('Failed to send prompt'))`,
      'no toast',
    )
    await korth.app.driver.wait(
      async () => (await editorShape()).join('') === '"this one fails #http-500"',
      5_000,
      'the draft did not come back',
    )
    const shown = await korth.app.driver.executeScript<number>(
      `return [...document.querySelectorAll('[data-message-id]')].filter((m) => m.textContent.includes('this one fails')).length`,
    )
    expect(shown).toBe(0)
    expect((await messagesOf(sessionID)).some((m) => m.parts.some((p) => p.text?.includes('this one fails')))).toBe(false)
    await painted(korth.app.driver)
    await korth.app.screenshot('composer-send-failed')
  })
})

describe('attachments', () => {
  let source: ChildProcess | undefined
  afterAll(() => source?.kill())

  it('attaches an image file dropped on the window from the desktop', async () => {
    await focusEmptyComposer()
    // A 1×1 PNG.
    const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')
    const file = path.join(scratch, 'Dropped Photo.PNG')
    writeFileSync(file, png)
    source = await dragFilesOnto(korth.app, [file], [820, 620])
    const alt = await waitForScript<string>(
      korth.app.driver,
      `return document.querySelector('[data-slot="composer-attachment-image"]')?.alt`,
      'no thumbnail',
    )
    expect(alt).toBe('Dropped Photo.PNG')
    expect(
      await korth.app.driver.executeScript('return document.querySelector(\'[data-slot="composer-attachment-image"]\').src.slice(0, 22)'),
    ).toBe('data:image/png;base64,')
    await painted(korth.app.driver)
    await korth.app.screenshot('composer-dropped-image')
  })
})
