// The prompt composer in the real window against the zelvo-cli stand-in: typing, line breaks,
// pasting, mentions and their deletion keep the editor in its normal form; an input method's Enter
// does not send; "@" offers the server's files, also under a .gitignore whose one line once took
// seconds for each name; a listed "/" command goes to the command operation,
// and "/listings" and "/customers" are answered with their real-estate cards;
// a full send creates the session and the reply streams in under it; a refused prompt rolls back;
// a pasted image and a file dropped on the window become attachments, and the history keeps images;
// the caret follows the draft after a suggestion and after a stray key, rests after the desktop's
// timeout without touching a word an input method is composing; an opened session brings its
// agent and model back, and the side panel's Context tab shows the usage ring. Keys, clicks and drops
// are real X input.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process'
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest'
import { displayShot, dragFilesOnto, PATIENT, repoRoot, sendX } from './harness'
import {
  clickAt,
  indexOfText,
  keysHandled,
  LAST_TURN,
  openLastTurnSteps,
  painted,
  rectOf,
  serverCall,
  waitForScript,
  watchKeys,
} from './session_driving'
import { createSession, launchSignedIn, type SignedInKorth } from './signed_in'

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

/** Until the editor has this shape: the keys sent before reach the page a moment later. */
const shapeComes = (expected: string[]) =>
  vi.waitFor(async () => expect(await editorShape()).toEqual(expected), { timeout: PATIENT, interval: 100 })

const placeholderShown = () =>
  korth.app.driver.executeScript<boolean>('return !!document.querySelector(\'[data-slot="prompt-input-placeholder"]\')')
const sendDisabled = () =>
  korth.app.driver.executeScript<boolean>('return document.querySelector(\'[data-slot="composer-send"]\').disabled')
const editorText = () => korth.app.driver.executeScript<string>(`return document.querySelector('${EDITOR}').textContent`)
const typeText = (text: string) => sendX(korth.app, 'type', '--delay', '40', text)
const key = (...keys: string[]) => sendX(korth.app, 'key', '--delay', '60', ...keys)
const go = (path: string) =>
  korth.app.driver.executeScript(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))`, path)

/** Puts text (or an image) on the display's clipboard. xclip stays behind to serve it (until the next
 * copy takes the clipboard, or the display ends), holding any pipe it was given open, so it gets none:
 * a captured output would block the test until it exits. */
function copy(text: string | Buffer, type?: string) {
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
  await korth.app.driver.wait(async () => (await editorShape()).length === 0, PATIENT, 'the editor did not empty')
}

async function messagesOf(sessionID: string): Promise<Message[]> {
  return (await serverCall(korth.server, 'GET', `/session/${sessionID}/message`)) as Message[]
}

// The account stand-in's fixed port may be held by another run for a while. The server's request
// lines show which operation a "/" command reached; it works in the scratch folder.
// The desktop's settings: the caret stops blinking 1 s after the last input (GTK's default is 10 s).
beforeAll(async () => {
  mkdirSync(path.join(scratch, 'config/gtk-3.0'), { recursive: true })
  writeFileSync(path.join(scratch, 'config/gtk-3.0/settings.ini'), '[Settings]\ngtk-cursor-blink-timeout=1\n')
  korth = await launchSignedIn({ cwd: scratch, env: { ZELVO_LOG_REQUESTS: '1', XDG_CONFIG_HOME: path.join(scratch, 'config') } })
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
    await shapeComes(['"~"', 'br', '"~"'])
    // Only a line break: the draft is still empty.
    expect(await placeholderShown()).toBe(true)
    expect(await sendDisabled()).toBe(true)
    key('BackSpace')
    typeText('a')
    key('shift+Return')
    typeText('b')
    await shapeComes(['"a"', 'br', '"b"'])
    expect(await placeholderShown()).toBe(false)
    expect(await sendDisabled()).toBe(false)
    await korth.app.screenshot('composer-multiline')
    key('BackSpace', 'BackSpace', 'BackSpace')
    await korth.app.driver.wait(async () => (await editorShape()).length === 0, PATIENT)
    expect(await placeholderShown()).toBe(true)
  })

  it('pastes multi-line text as line breaks, and markup as plain text', async () => {
    await focusEmptyComposer()
    copy('one\ntwo\n\nthree')
    key('ctrl+v')
    await korth.app.driver.wait(async () => (await editorShape()).length > 0, PATIENT, 'nothing was pasted')
    expect(await editorShape()).toEqual(['"one"', 'br', '"two"', 'br', '"~"', 'br', '"three"'])
    await focusEmptyComposer()
    copy('<b>bold</b><img src=x onerror="window.__pasted=1">', 'text/html')
    // Whatever the paste puts into the editor is there once the page has handled it: the paste event
    // and the engine's own paste after it run in one go, which a task queued at its start follows.
    await korth.app.driver.executeScript(
      `window.__e2ePasted = false
       addEventListener('paste', () => setTimeout(() => (window.__e2ePasted = true)), { capture: true, once: true })`,
    )
    key('ctrl+v')
    await waitForScript(korth.app.driver, 'return window.__e2ePasted', 'the paste never reached the page')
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
    await korth.app.driver.wait(async () => (await editorShape()).some((node) => node.startsWith('@file')), PATIENT, 'no pill')
    expect(await editorShape()).toEqual(['"see "', '@file:@composer-e2e-notes.md', '" "'])
    typeText('x')
    key('BackSpace', 'BackSpace', 'BackSpace')
    await korth.app.driver.wait(async () => !(await editorShape()).some((node) => node.startsWith('@')), PATIENT, 'the pill stayed')
    expect(await editorShape()).toEqual(['"see "'])
  })

  it('offers the files after "@" in a folder whose .gitignore holds a bracket expression of 60 KB', async () => {
    // Such a line once took the server 21 s for each name, so the search ended at its bound with
    // nothing to offer. It excludes the names that end in "xzz" (a set of "[", ":" and "x", then "zz").
    const ignore = path.join(korth.server.directory, '.gitignore')
    writeFileSync(ignore, '*[' + '[:'.repeat(PATIENT) + 'x]zz\n')
    writeFileSync(path.join(korth.server.directory, 'bracket-e2e-kept.md'), 'kept\n')
    writeFileSync(path.join(korth.server.directory, 'bracket-e2e-leftxzz'), 'left out\n')
    try {
      await focusEmptyComposer()
      typeText('@bracket-e2e')
      const rows = await waitForScript<string[]>(
        korth.app.driver,
        `const rows = [...document.querySelectorAll('[data-kind="at"] [data-slot="composer-popover-row"]')]
         const texts = rows.map((r) => r.textContent)
         return texts.some((t) => t.includes('bracket-e2e-kept.md')) ? texts : null`,
        'the "@" popover did not offer the file',
      )
      expect(rows.filter((t) => t.includes('bracket-e2e'))).toEqual([expect.stringContaining('bracket-e2e-kept.md')])
      await korth.app.screenshot('composer-at-long-gitignore')
      key('Escape')
    } finally {
      rmSync(ignore)
    }
  })

  it('does not send on Enter while an input method is composing', async () => {
    await focusEmptyComposer()
    typeText('ni')
    const composition = (type: string) =>
      korth.app.driver.executeScript(`document.querySelector('${EDITOR}').dispatchEvent(new CompositionEvent('${type}', { data: '' }))`)
    await composition('compositionstart')
    try {
      await watchKeys(korth.app.driver)
      key('Return')
      // The input method owns that Enter: the page leaves it alone (a send or a line break of its own
      // would take it); without an input method in this display, the editor may take it as a line.
      expect(await keysHandled(korth.app.driver, 1)).toEqual([{ key: 'Enter', ctrl: false, taken: false }])
      await painted(korth.app.driver)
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
    await korth.app.driver.wait(async () => (await messagesOf(sessionID)).some((m) => m.info.role === 'assistant'), PATIENT, 'no reply')
    await waitForScript(
      korth.app.driver,
      `return document.querySelector('[data-component="session-turn"] [data-component="markdown"]')`,
      'the reply never rendered',
      PATIENT,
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
    await shapeComes(['"/compact "'])
    key('Return')
    await korth.app.driver.wait(() => korth.app.log().includes(`POST /session/${sessionID}/command`), PATIENT, 'no command request')
    expect(korth.app.log()).toContain(`POST /session/${sessionID}/command 200`)
  })

  it('answers "/listings" and "/customers" from the slash popover with their real-estate cards', async () => {
    const driver = korth.app.driver
    for (const [trigger, tool, title, subtitle] of [
      ['listings', 'listing', 'Kho hàng', /^\d+ tin$/],
      ['customers', 'client', 'Khách hàng', /^\d+ khách hàng$/],
    ] as const) {
      const turns = await driver.executeScript<number>('return document.querySelectorAll(\'[data-slot="session-turn-wrapper"]\').length')
      await focusEmptyComposer()
      typeText(`/${trigger.slice(0, 5)}`)
      await waitForScript(
        driver,
        `return document.querySelector('[data-slash-id="zelvo.${trigger}"][data-active="true"]')`,
        'no slash popover',
      )
      key('Return')
      await shapeComes([`"/${trigger} "`])
      key('Return')
      await waitForScript(
        driver,
        `return document.querySelectorAll('[data-slot="session-turn-wrapper"]').length > ${turns}`,
        `the /${trigger} turn never showed`,
        PATIENT,
      )
      await openLastTurnSteps(korth.app)
      const card = `${LAST_TURN} [data-component="tool-trigger"][data-tool="${tool}"]`
      await waitForScript(driver, `return !!document.querySelector('${card}')`, `no ${tool} card`, PATIENT)
      await clickAt(korth.app, card)
      const drawn = await waitForScript<{ title: string; subtitle: string; rows: number }>(
        driver,
        `const card = document.querySelector('${card}').closest('[data-component="collapsible"]')
         const q = (css) => card.querySelector(css)?.textContent ?? ''
         const rows = card.querySelectorAll('[data-component="tool-output"] [data-component="markdown"] table tbody tr').length
         return rows > 0 && { title: q('[data-slot="basic-tool-tool-title"]'), subtitle: q('[data-slot="basic-tool-tool-subtitle"]'), rows }`,
        `the ${tool} card never drew its table`,
        PATIENT,
      )
      expect(drawn.title).toBe(title)
      expect(drawn.subtitle).toMatch(subtitle)
      expect(drawn.rows).toBe(10)
      expect(korth.app.log()).toMatch(/POST \/session\/\S+\/command 200/)
      await driver.executeScript(`document.querySelector('${card}').scrollIntoView({ block: 'start' })`)
      await painted(driver)
      await korth.app.screenshot(`composer-slash-${trigger}`)
    }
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
      PATIENT,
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

// A 1×1 PNG.
const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')
const thumbnails = () =>
  korth.app.driver.executeScript<{ alt: string; src: string }[]>(
    `return [...document.querySelectorAll('[data-slot="composer-attachment-image"]')].map((i) => ({ alt: i.alt, src: i.src.slice(0, 22) }))`,
  )

/** Removes every attachment of the draft with the pointer, as a user would. */
async function removeAttachments() {
  while ((await thumbnails()).length > 0) {
    const before = (await thumbnails()).length
    const thumbnail = (await rectOf(korth.app.driver, '[data-slot="composer-attachment"]'))!
    sendX(
      korth.app,
      'mousemove',
      String(Math.round(thumbnail.x + thumbnail.width / 2)),
      String(Math.round(thumbnail.y + thumbnail.height / 2)),
    )
    await waitForScript(
      korth.app.driver,
      `return document.querySelector('[data-slot="composer-attachment-remove"]').getClientRects().length > 0`,
      'no remove button',
    )
    await clickAt(korth.app, '[data-slot="composer-attachment-remove"]')
    await korth.app.driver.wait(async () => (await thumbnails()).length < before, PATIENT, 'the attachment stayed')
  }
}

describe('attachments', () => {
  let source: ChildProcess | undefined
  afterAll(() => source?.kill())

  it('attaches a pasted image, which the pointer removes again', async () => {
    await focusEmptyComposer()
    copy(png, 'image/png')
    key('ctrl+v')
    await korth.app.driver.wait(async () => (await thumbnails()).length > 0, PATIENT, 'the pasted image was not attached')
    expect(await thumbnails()).toEqual([{ alt: 'image.png', src: 'data:image/png;base64,' }])
    // The image is an attachment, not a picture in the text.
    expect(await editorShape()).toEqual([])
    expect(await placeholderShown()).toBe(false)
    await painted(korth.app.driver)
    await korth.app.screenshot('composer-pasted-image')
    // Its remove button shows under the pointer.
    await removeAttachments()
    expect(await placeholderShown()).toBe(true)
  })

  it('attaches an image file dropped on the window from the desktop', async () => {
    await focusEmptyComposer()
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

  it('keeps a prompt of an image alone in the history, image and all', async () => {
    // A session of its own, and a pasted image as the whole draft.
    const { id: sessionID } = await createSession(korth.server, 'Image alone')
    await go(`/session/${sessionID}`)
    // The draft outlives a change of session: what an earlier test left in it goes first.
    await focusEmptyComposer()
    await removeAttachments()
    copy(png, 'image/png')
    key('ctrl+v')
    await korth.app.driver.wait(async () => (await thumbnails()).length > 0, PATIENT, 'the pasted image was not attached')
    expect(await thumbnails()).toEqual([{ alt: 'image.png', src: 'data:image/png;base64,' }])
    const sentImages = async () =>
      (await messagesOf(sessionID)).flatMap((m) => m.parts).filter((p) => p.type === 'file' && p.url?.startsWith('data:image/png;base64,'))
    await clickAt(korth.app, EDITOR)
    key('Return')
    await korth.app.driver.wait(async () => (await sentImages()).length === 1, PATIENT, 'the image was not sent')
    await korth.app.driver.wait(async () => (await thumbnails()).length === 0, PATIENT, 'the composer kept the image')
    expect((await sentImages())[0].url).toBe(`data:image/png;base64,${png.toString('base64')}`)

    key('Up')
    await korth.app.driver.wait(async () => (await thumbnails()).length > 0, PATIENT, 'the history did not bring the image back')
    expect(await thumbnails()).toEqual([{ alt: 'image.png', src: 'data:image/png;base64,' }])
    await painted(korth.app.driver)
    await korth.app.screenshot('composer-history-image')
    // Back down to the empty draft set aside.
    key('Down')
    await korth.app.driver.wait(async () => (await thumbnails()).length === 0, PATIENT, 'the draft set aside did not come back')
  })
})

describe('the caret', () => {
  it('stands after a suggestion, after the draft when a stray key focuses the composer, and where a click puts it', async () => {
    await go('/session')
    await focusEmptyComposer()
    typeText('old draft')
    const suggestion = '[data-slot="new-session-suggestion"]'
    await clickAt(korth.app, suggestion, await indexOfText(korth.app.driver, suggestion, 'Tìm nhà phù hợp cho khách'))
    typeText('XY')
    await korth.app.driver.wait(async () => (await editorText()) === 'Tìm nhà phù hợp cho kháchXY', PATIENT, 'XY went elsewhere')
    await korth.app.screenshot('composer-caret-after-suggestion')

    await focusEmptyComposer()
    typeText('abc')
    // The header's empty middle takes the focus; the next key goes to the composer.
    await clickAt(korth.app, '[data-component="session-header"]')
    expect(await korth.app.driver.executeScript<boolean>(`return document.activeElement === document.querySelector('${EDITOR}')`)).toBe(
      false,
    )
    typeText('d')
    await korth.app.driver.wait(async () => (await editorText()) === 'abcd', PATIENT, 'the stray key went elsewhere')
    await painted(korth.app.driver)
    await korth.app.screenshot('composer-caret-after-stray-key')
    // A click into the text, from outside the editor, puts the caret where the pointer is.
    await clickAt(korth.app, '[data-component="session-header"]')
    const start = await korth.app.driver.executeScript<{ x: number; y: number }>(
      `const range = document.createRange(); range.setStart(document.querySelector('${EDITOR}').firstChild, 0); range.setEnd(document.querySelector('${EDITOR}').firstChild, 1)
       const rect = range.getBoundingClientRect(); return { x: Math.round(rect.left + 1), y: Math.round(rect.top + rect.height / 2) }`,
    )
    sendX(korth.app, 'mousemove', String(start.x), String(start.y), 'click', '1')
    typeText('Z')
    await korth.app.driver.wait(async () => (await editorText()) === 'Zabcd', PATIENT, 'the click did not place the caret')
    await focusEmptyComposer()
  })
})

describe("the caret's blinking", () => {
  /** Every colour the display's pixel at `point` takes from now on, with the time it took it. */
  function watchPixel(point: { x: number; y: number }) {
    const changes: { colour: string; at: number }[] = []
    const watcher = spawn(path.join(repoRoot, 'build/bin/weft-screen-shot'), ['--watch', `${point.x},${point.y}`], {
      stdio: ['ignore', 'pipe', 'ignore'],
      env: { ...process.env, DISPLAY: korth.app.display },
    })
    watcher.stdout!.on('data', (data) => {
      for (const colour of String(data).split('\n').filter(Boolean)) changes.push({ colour, at: Date.now() })
    })
    return { changes, stop: () => watcher.kill() }
  }

  type Watch = ReturnType<typeof watchPixel>

  /**
   * The caret's column just after the selection's end, halfway down its line, and the field's
   * background beside it. The engine draws the caret in one of the columns right of that point: the
   * first that shows something other than the background is the caret.
   */
  async function caretColumn(shot: string) {
    const caret = await korth.app.driver.executeScript<{ x: number; y: number }>(
      `const range = getSelection().getRangeAt(0).cloneRange(); range.collapse(false)
       const rect = range.getClientRects()[0] ?? range.getBoundingClientRect()
       return { x: Math.round(rect.left), y: Math.round(rect.top + rect.height / 2) }`,
    )
    const [background] = displayShot(korth.app, `${shot}-background`, [[caret.x + 12, caret.y]])
    const columns = [0, 1, 2].map((d) => [caret.x + d, caret.y] as [number, number])
    const column = await korth.app.driver.wait<{ x: number; y: number }>(
      async () => {
        const found = displayShot(korth.app, shot, columns).findIndex((colour) => colour !== background)
        return found >= 0 ? { x: columns[found][0], y: caret.y } : false
      },
      PATIENT,
      'no caret right of the text',
    )
    return { column, background }
  }

  /** Blinking shows as changes of the pixel; resting as a caret shown through two blink periods (GTK's default period, 1.2 s). */
  async function restsShown(watch: Watch, background: string, since: number) {
    await korth.app.driver
      .wait(() => {
        const last = watch.changes.at(-1)
        return watch.changes.some((c) => c.at > since) && !!last && last.colour !== background && Date.now() - last.at > 2_500
      }, PATIENT)
      .catch(() => {
        const seen = watch.changes.filter((c) => c.at > since).map((c) => `${c.colour} at ${c.at - since} ms`)
        throw new Error(`the caret never stopped blinking with the caret shown (background ${background}): ${seen.slice(-8).join(', ')}`)
      })
  }

  it("stops blinking, shown, after the desktop's timeout without input, and blinks again at the next key", async () => {
    await focusEmptyComposer()
    typeText('caret')
    await korth.app.driver.wait(async () => (await editorText()) === 'caret', PATIENT, 'the text never arrived')
    const { column, background } = await caretColumn('composer-caret-typed')
    const watch = watchPixel(column)
    try {
      await restsShown(watch, background, Date.now() - 1)
      displayShot(korth.app, 'composer-caret-resting')

      // Keys that bring the caret back where it stood; the caret hides half a period later (0.6 s),
      // well after the moves have been painted.
      key('Left', 'Right')
      const again = Date.now()
      await restsShown(watch, background, again)
      const hidden = watch.changes.filter((c) => c.at > again + 400 && c.colour === background)
      expect(hidden.length, 'the caret blinked again after the keys').toBeGreaterThan(0)
    } finally {
      watch.stop()
    }
  })

  it('rests without touching a word an input method is still composing, also at the first rest after a load', async () => {
    // The page anew: the rest that follows the keys below is this document's first.
    await korth.app.driver.navigate().refresh()
    await focusEmptyComposer()
    // The caret shows nothing of its rest while a word is being composed, so the test learns of the
    // rest from the one thing the rest reads in the page, its record of the page's compositions, and
    // notes every move of the selection, which is what ends a word in input methods that follow the
    // caret.
    await korth.app.driver.executeScript(`
      let record = window.__weftCaretRest
      const seen = (window.__restSeen = { rests: [], moves: [] })
      Object.defineProperty(window, '__weftCaretRest', {
        configurable: true,
        get() { seen.rests.push(performance.now()); return record },
        set(value) { record = value },
      })
      document.addEventListener('selectionchange', () => seen.moves.push(performance.now()))`)
    // GTK's own input method composes a character from its code after Ctrl+Shift+U (U+01B0 is "ư");
    // until Space ends the word, the code stands in the field as a word being composed.
    key('ctrl+shift+u')
    typeText('1b0')
    await korth.app.driver.wait(async () => (await editorText()).includes('1b0'), PATIENT, 'the input method composed nothing')
    await korth.app.driver.wait(
      () => korth.app.driver.executeScript<boolean>('return window.__restSeen.rests.length > 0'),
      PATIENT,
      "the caret never rested after the desktop's timeout",
    )
    // A move the rest made is announced in a task of its own, which has run once a timer's has.
    const movedAtRest = await korth.app.driver.executeAsyncScript<number>(
      `const done = arguments[arguments.length - 1]
       setTimeout(() => { const { rests, moves } = window.__restSeen; done(moves.filter((at) => at >= rests[0]).length) })`,
    )
    displayShot(korth.app, 'composer-composing-resting')
    expect(movedAtRest, 'the rest moved the selection inside the word being composed').toBe(0)
    key('space')
    await korth.app.driver
      .wait(async () => (await editorText()) === 'ư', PATIENT)
      .catch(async () => {
        throw new Error(`the word being composed did not survive the rest: the field holds ${JSON.stringify(await editorText())}`)
      })
    displayShot(korth.app, 'composer-composed-after-rest')
  })
})

describe('an opened session', () => {
  const shown = (slot: string) =>
    korth.app.driver.executeScript<string>(`return document.querySelector('[data-slot="${slot}"]')?.textContent.trim() ?? ''`)
  /** Opens a session from the header's session list, with the pointer. */
  async function openFromHeader(title: string) {
    await clickAt(korth.app, '[data-component="session-header"] [data-slot="select-select-trigger"]')
    await waitForScript(
      korth.app.driver,
      `return document.querySelector('[data-component="select-content"] [role="option"]')`,
      'no session list',
    )
    await clickAt(korth.app, '[role="option"]', await indexOfText(korth.app.driver, '[role="option"]', title))
  }

  it('brings back the agent and model of its last prompt', async () => {
    const { id } = await createSession(korth.server, 'Kế hoạch')
    await serverCall(korth.server, 'POST', `/session/${id}/message`, {
      agent: 'plan',
      model: { providerID: 'zelvo', modelID: 'scripted-mini' },
      parts: [{ type: 'text', text: 'Lập kế hoạch tuần này' }],
    })
    await korth.app.driver.wait(async () => (await messagesOf(id)).some((m) => m.info.role === 'assistant'), PATIENT, 'no reply')
    await go('/session')
    await korth.app.driver.wait(
      async () => (await shown('composer-agent-select')) === 'build',
      PATIENT,
      'the composer did not start on build',
    )

    await openFromHeader('Kế hoạch')
    await korth.app.driver.wait(async () => (await korth.app.driver.getCurrentUrl()).endsWith(`/session/${id}`), PATIENT, 'not opened')
    await korth.app.driver.wait(async () => (await shown('composer-agent-select')) === 'plan', PATIENT, 'the agent stayed')
    expect(await shown('composer-model-button')).toBe('Scripted Mini')
    await painted(korth.app.driver)
    await korth.app.screenshot('composer-restored-agent')
  })

  it('shows the usage ring before the label of the Context tab', async () => {
    // The composer's ring opens the Context tab, whose trigger carries the ring before its label.
    await clickAt(korth.app, '.context-usage-button')
    const trigger = await waitForScript<string[]>(
      korth.app.driver,
      `const label = [...document.querySelectorAll('[data-component="side-panel"] [data-slot="side-panel-trigger"]')]
         .find((t) => t.textContent.includes('Context'))
       return label && [...label.children].map((c) => c.querySelector('[data-component="progress-circle"]') ? 'ring' : c.textContent)`,
      'no Context trigger',
    )
    expect(trigger).toEqual(['ring', 'Context'])
    const ring = await rectOf(
      korth.app.driver,
      '[data-component="side-panel"] [data-slot="side-panel-trigger"] [data-component="progress-circle"]',
    )
    sendX(korth.app, 'mousemove', String(Math.round(ring!.x + ring!.width / 2)), String(Math.round(ring!.y + ring!.height / 2)))
    const tip = await waitForScript<string>(
      korth.app.driver,
      `return [...document.querySelectorAll('[data-component="context-usage-tooltip"]')].map((t) => t.textContent)
         .find((t) => t.includes('Tokens') && !t.includes('Click to view context'))`,
      'no usage tooltip on the ring',
    )
    expect(tip).toMatch(/^[^A-Za-z]+Tokens\d+%Usage\$[\d.,]+Cost$/)
    await painted(korth.app.driver)
    await korth.app.screenshot('side-panel-context-ring')
  })

  it('draws its ring and its soft shadow in light and dark', async () => {
    const { driver } = korth.app
    const brightness = (colour: string) => [1, 3, 5].reduce((sum, at) => sum + parseInt(colour.slice(at, at + 2), 16), 0)
    for (const scheme of ['light', 'dark']) {
      await driver.executeScript(`localStorage.setItem('quenra-color-scheme', arguments[0]); location.reload()`, scheme)
      await waitForScript(
        driver,
        `return document.documentElement.dataset.colorScheme === arguments[0] && document.querySelector('[data-component="prompt-input"]')`,
        `the ${scheme} composer never showed`,
        PATIENT,
        scheme,
      )
      sendX(korth.app, 'mousemove', '1', '1')
      await driver.executeScript('document.activeElement?.blur()')
      await painted(driver)
      // The session's view may still replace the composer once after the reload, and the window
      // shows what the page drew a moment later: the pixels are read until they show it.
      await vi.waitFor(
        async () => {
          const box = await waitForScript<{ x: number; y: number; width: number; height: number }>(
            driver,
            `const r = document.querySelector('[data-component="prompt-input"]')?.getBoundingClientRect()
             return r && r.width > 0 && { x: r.x, y: r.y, width: r.width, height: r.height }`,
            `the ${scheme} composer has no box`,
          )
          const [left, bottom] = [Math.round(box.x), Math.round(box.y + box.height)]
          const middle = Math.round(box.y + box.height / 2)
          const centre = Math.round(box.x + box.width / 2)
          // The page beside the composer, the ring just outside its edge, the shadow under it and beyond.
          const [page, ring, under, beyond] = displayShot(korth.app, `composer-look-${scheme}`, [
            [left - 12, middle],
            [left - 1, middle],
            [centre, bottom + 2],
            [centre, bottom + 9],
          ])
          expect(Math.abs(brightness(ring) - brightness(page)), `${scheme}: ring ${ring} on ${page}`).toBeGreaterThan(12)
          expect(beyond, `${scheme}: the shadow ends within 8 px`).toBe(page)
          if (scheme === 'light') expect(brightness(under), `the shadow ${under} under the composer`).toBeLessThan(brightness(page))
        },
        { timeout: PATIENT, interval: 200 },
      )
    }
  })
})
