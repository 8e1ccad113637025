// The session page's surroundings in the real window against the stand-in: the terminal pane, the
// file picker and the side panel's file tabs, the MCP dialog and the header. Keys and pointer moves
// are real X input. One launch serves the whole file.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { PATIENT, sendX } from './harness'
import {
  clickAt,
  indexOfText,
  movePointer,
  openSession,
  painted,
  rectOf,
  sendPrompt,
  serverCall,
  waitForScript,
  waitIdle,
} from './session_driving'
import { createSession, launchSignedIn, type SignedInKorth } from './signed_in'
import { connectedAfter, type Pty, shellDid, socketOpens, watchSockets } from './terminal_driving'
import { savedScreen, storedTerminals } from './terminal_store'

const count = (css: string) => `return document.querySelectorAll(${JSON.stringify(css)}).length`
/** The text under the first match, shadow roots included (the code viewer draws into one). */
const deepText = (css: string) => `
  const text = (node) => (node.shadowRoot ? text(node.shadowRoot) : '') + [...node.childNodes].map((c) => (c.nodeType === 3 ? c.data : text(c))).join('')
  const el = document.querySelector(${JSON.stringify(css)})
  return el ? text(el) : null`
const TERMINAL = '[data-component="terminal-panel"] [data-component="terminal"]'
const FILE_TABS = '[data-component="side-panel"] [data-slot="file-tab"]'

describe('the session periphery', () => {
  let korth: SignedInKorth
  let sessionID: string
  const project = mkdtempSync(path.join(os.tmpdir(), 'korth-periphery-project-'))

  beforeAll(async () => {
    writeFileSync(path.join(project, 'README.md'), '# Project\n\nA project folder.\n')
    writeFileSync(path.join(project, 'notes.md'), '# Notes\n\nSecond file.\n')
    // The server's request lines show when it has answered what a switch asked.
    korth = await launchSignedIn({ cwd: project, env: { ZELVO_LOG_REQUESTS: '1' } })
    sessionID = (await createSession(korth.server, 'Periphery')).id
    await openSession(driver(), sessionID)
    await waitForScript(driver(), `return !!document.querySelector('[data-component="session-header"]')`, 'the session header never showed')
    // The sign-in stand-ins listen on fixed ports another test run may be holding a while.
  }, 600_000)
  afterAll(async () => {
    await korth?.close()
    rmSync(project, { recursive: true, force: true })
  })

  const driver = () => korth.app.driver
  const key = (...keys: string[]) => sendX(korth.app, 'key', '--delay', '60', ...keys)
  const type = (text: string) => sendX(korth.app, 'type', '--delay', '40', text)
  /** Takes the focus out of the terminal and the dialogs, once the page shows its header again. */
  const clickHeader = async () => {
    await waitForScript(driver(), `return !!document.querySelector('[data-component="session-header"]')`, 'the session header is gone')
    await clickAt(korth.app, '[data-component="session-header"]')
  }

  const terminals = () => storedTerminals(korth.dataDir, sessionID)
  const screenOf = (id: string, matches: (buffer: string) => boolean, what: string) =>
    savedScreen(driver(), () => terminals().find((tab) => tab.id === id), matches, what)

  const shellMade = (name: string, what: string) => shellDid(driver(), path.join(project, name), what)

  const sizes = (buffer: string) => [...buffer.matchAll(/^(\d+) (\d+)\s*$/gm)].map((m) => ({ rows: Number(m[1]), cols: Number(m[2]) }))

  it('runs a command in a terminal, keeps its screen across tab switches and follows a resize', async () => {
    await watchSockets(driver())
    key('ctrl+grave')
    await waitForScript(driver(), count(`${TERMINAL} canvas`), 'the terminal panel did not open with a terminal', PATIENT)
    // The pane focuses itself once its socket is open; the shell reads what is typed before its prompt.
    await connectedAfter(driver(), 0, 'the terminal never connected')
    await waitForScript(driver(), `return !!document.activeElement?.closest('[data-component="terminal"]')`, 'the terminal took no focus')
    // The shell may start, and print its prompt, only after the keys have come: each output begins
    // on a line of its own (the bare echo), wherever the prompt lands.
    type('echo; echo hi; touch hi-done\n')
    await shellMade('hi-done', 'the shell never ran the first command')
    type('echo; stty size; touch size-before\n')
    await shellMade('size-before', 'the shell never told its first size')
    const rows = async () => Object.fromEntries(((await serverCall(korth.server, 'GET', '/pty')) as Pty[]).map((p) => [p.id, p.size.rows]))
    const rowsBefore = await rows()

    // Taller panel, more rows: the new size reaches the shell.
    const handle = await rectOf(driver(), '[data-component="terminal-panel"] > [data-component="resize-handle"]')
    expect(handle).not.toBeNull()
    const x = Math.round(handle!.x + handle!.width / 2)
    const y = Math.round(handle!.y + handle!.height / 2)
    sendX(korth.app, 'mousemove', String(x), String(y), 'mousedown', '1')
    for (let step = 1; step <= 6; step++) sendX(korth.app, 'mousemove', String(x), String(y - step * 25))
    sendX(korth.app, 'mouseup', '1')
    await driver().wait(
      async () => Object.entries(await rows()).some(([id, now]) => now > (rowsBefore[id] ?? Infinity)),
      PATIENT,
      'the taller panel never gave the terminal more rows',
    )
    await clickAt(korth.app, TERMINAL)
    type('stty size; touch size-after\n')
    await shellMade('size-after', 'the shell never told its new size')
    await painted(driver())
    await korth.app.screenshot('periphery-terminal-echo')

    // A second terminal takes the pane: the first one's screen is saved into its record.
    await clickHeader()
    key('ctrl+shift+grave')
    await driver()
      .wait(async () => terminals().length === 2, PATIENT)
      .catch(async () => {
        const tabs = await driver().executeScript<number>(count('[data-component="terminal-panel"] [data-slot="terminal-tab"]'))
        const files = readdirSync(korth.dataDir, { recursive: true, withFileTypes: true })
          .filter((entry) => entry.isFile())
          .map((entry) => `${entry.name}: ${readFileSync(path.join(entry.parentPath, entry.name), 'utf8').slice(0, 300)}`)
        throw new Error(`the second terminal never appeared: ${tabs} tabs in the page; ${files.join('\n')}`)
      })
    const firstID = terminals()[0].id
    const saved = await screenOf(
      firstID,
      (b) => /^hi\s*$/m.test(b) && sizes(b).length >= 2,
      'the first screen was never saved with its output',
    )
    const [before, after] = sizes(saved)
    expect(after.rows).toBeGreaterThan(before.rows)

    // Back to the first: its screen is written back and the shell is still there; a switch away
    // saves both the old output and the new.
    const opens = await socketOpens(driver())
    await clickAt(korth.app, '[data-component="terminal-panel"] [data-slot="terminal-tab"]', 0)
    await connectedAfter(driver(), opens, 'the first terminal did not connect again')
    await clickAt(korth.app, TERMINAL)
    type('echo again; touch again-done\n')
    await shellMade('again-done', 'the first terminal ran nothing after it came back')
    await painted(driver())
    await korth.app.screenshot('periphery-terminal-restored')
    await clickAt(korth.app, '[data-component="terminal-panel"] [data-slot="terminal-tab"]', 1)
    const again = await screenOf(firstID, (b) => /^hi\s*$/m.test(b) && /^again\s*$/m.test(b), 'the restored screen lost its output')
    expect(sizes(again).length).toBeGreaterThanOrEqual(2)
  })

  it('copies the terminal selection with Ctrl+Shift+C, not as an interrupt', async () => {
    const opens = await socketOpens(driver())
    await clickAt(korth.app, '[data-component="terminal-panel"] [data-slot="terminal-tab"]', 0)
    // Its saved screen is written back before it connects.
    await connectedAfter(driver(), opens, 'the first terminal did not connect again')
    await painted(driver())
    const box = await rectOf(driver(), TERMINAL)
    // The first row holds the prompt and "echo hi": drag across it.
    const row = Math.round(box!.y + 12 + 8)
    sendX(korth.app, 'mousemove', String(Math.round(box!.x + 26)), String(row), 'mousedown', '1')
    for (let step = 1; step <= 8; step++) sendX(korth.app, 'mousemove', String(Math.round(box!.x + 26 + step * 60)), String(row))
    sendX(korth.app, 'mouseup', '1')
    key('ctrl+shift+c')
    // The picker's search field shows what the clipboard holds.
    await clickHeader()
    key('ctrl+p')
    await waitForScript(
      driver(),
      `return document.activeElement?.matches('[data-slot="list-search"] input')`,
      'the file picker did not focus its search',
    )
    key('ctrl+v')
    const pasted = await waitForScript<string>(
      driver(),
      `return document.querySelector('[data-slot="list-search"] input')?.value`,
      'nothing was pasted',
    )
    expect(pasted).toContain('echo hi')
    key('Escape')
    await waitForScript(driver(), `return !document.querySelector('[data-component="dialog"]')`, 'the picker stayed open')
  })

  it('opens the settings with Ctrl+, from the terminal, whose colours follow the theme at once', async () => {
    await clickAt(korth.app, '[data-component="terminal-panel"] [data-slot="terminal-tab"]', 0)
    await clickAt(korth.app, TERMINAL)
    await waitForScript(driver(), `return !!document.activeElement?.closest('[data-component="terminal"]')`, 'the terminal took no focus')
    // The colour the emulator painted in a blank corner of its canvas, and the pane's own background.
    const colours = `
      const pane = document.querySelector(${JSON.stringify(TERMINAL)}), canvas = pane?.querySelector('canvas')
      if (!canvas) return null
      const [r, g, b] = canvas.getContext('2d').getImageData(canvas.width - 3, canvas.height - 3, 1, 1).data
      return { painted: 'rgb(' + r + ', ' + g + ', ' + b + ')', pane: getComputedStyle(pane).backgroundColor }`
    for (const [scheme, shot] of [
      ['Tối', 'periphery-terminal-dark'],
      ['Sáng', 'periphery-terminal-light'],
    ]) {
      await clickAt(korth.app, TERMINAL)
      key('ctrl+comma')
      await waitForScript(
        driver(),
        `return !!document.querySelector('.settings-dialog')`,
        'Ctrl+, in the terminal did not open the settings',
      )
      await clickAt(
        korth.app,
        '[data-setting="color-scheme"] [data-slot="select-select-trigger"], [data-slot="select-select-trigger"][data-setting="color-scheme"]',
      )
      await waitForScript(driver(), count('[role="option"]'), 'the appearance list did not open')
      await clickAt(korth.app, '[role="option"]', await indexOfText(driver(), '[role="option"]', scheme))
      await waitForScript(
        driver(),
        `return !document.querySelector('[data-component="select-content"]')`,
        'the appearance list stayed open',
      )
      // Escape reaches the settings, not the shell: the terminal made again in the new colours left the focus where it was.
      key('Escape')
      await waitForScript(driver(), `return !document.querySelector('.settings-dialog')`, 'the settings stayed open').catch(
        async (error) => {
          const focus = await driver().executeScript<string>('return document.activeElement?.outerHTML.slice(0, 160)')
          throw new Error(`${error.message}; the focus was on ${focus}`)
        },
      )
      const seen = await waitForScript<{ painted: string; pane: string }>(
        driver(),
        `const c = (() => {${colours}})(); return c && c.painted === c.pane && c`,
        `the terminal kept its old colours after "${scheme}"`,
      )
      expect(seen.painted).toBe(seen.pane)
      // New output lands in the new colours, on the same shell.
      await clickAt(korth.app, TERMINAL)
      const themed = scheme === 'Tối' ? 'dark' : 'light'
      type(`echo themed ${themed}; touch themed-${themed}\n`)
      await shellMade(`themed-${themed}`, `the shell never ran the ${themed} command`)
      await painted(driver())
      await korth.app.screenshot(shot)
    }
    // Switching tabs saves the first terminal's screen: both lines are there, and Ctrl+, sent nothing to the shell.
    await clickAt(korth.app, '[data-component="terminal-panel"] [data-slot="terminal-tab"]', 1)
    const saved = await screenOf(
      terminals()[0].id,
      (b) => /^themed dark\s*$/m.test(b) && /^themed light\s*$/m.test(b),
      'the themed output never reached the shell',
    )
    expect(saved).not.toContain(';5u')
  })

  it('opens files from the picker as side panel tabs and reorders them by drag', async () => {
    key('ctrl+grave')
    for (const [query, file] of [
      ['readme', 'README.md'],
      ['notes', 'notes.md'],
    ]) {
      await clickHeader()
      key('ctrl+p')
      await waitForScript(
        driver(),
        `return document.activeElement?.matches('[data-slot="list-search"] input')`,
        'the file picker did not focus its search',
      )
      type(query)
      await waitForScript(
        driver(),
        `return document.querySelector('[data-slot="list-item"][data-key="${file}"]')`,
        `the picker never listed ${file}`,
      )
      await painted(driver())
      if (file === 'README.md') await korth.app.screenshot('periphery-select-file')
      key('Return')
      await waitForScript(driver(), `return !document.querySelector('[data-component="dialog"]')`, 'the picker stayed open')
    }
    await waitForScript(
      driver(),
      `return document.querySelectorAll(${JSON.stringify(FILE_TABS)}).length === 2`,
      'the two file tabs never showed',
    )
    let body: string | null = null
    await driver()
      .wait(
        async () =>
          (body = await driver().executeScript<string | null>(
            deepText('[data-component="side-panel"] [data-component="file-tab-view"]'),
          ))?.includes('Second file'),
        PATIENT,
      )
      .catch(async () => {
        const html = await driver().executeScript<string>(
          `return [...document.querySelectorAll('[data-component="side-panel"] [data-slot="tabs-trigger"], [data-component="side-panel"] [data-component="file-tab-view"]')].map((e) => e.outerHTML.slice(0, 300)).join('\\n')`,
        )
        throw new Error(`the chosen file never showed in its tab: ${JSON.stringify(body?.slice(-300))} in ${html}`)
      })
    const order = () =>
      driver().executeScript<string[]>(
        `return [...document.querySelectorAll(arguments[0])].map((t) => t.querySelector('[data-slot="file-tab-name"]')?.textContent)`,
        FILE_TABS,
      )
    expect(await order()).toEqual(['README.md', 'notes.md'])
    await painted(driver())
    await korth.app.screenshot('periphery-file-tabs')

    const from = await rectOf(driver(), FILE_TABS, 1)
    const to = await rectOf(driver(), FILE_TABS, 0)
    const fy = Math.round(from!.y + from!.height / 2)
    sendX(korth.app, 'mousemove', String(Math.round(from!.x + from!.width / 2)), String(fy), 'mousedown', '1')
    const steps = 10
    for (let step = 1; step <= steps; step++) {
      const px = from!.x + from!.width / 2 + ((to!.x + 4 - (from!.x + from!.width / 2)) * step) / steps
      // A drifting pointer: the tab still moves along the bar only.
      await movePointer(korth.app, Math.round(px), fy + step * 3)
    }
    await painted(driver())
    await korth.app.screenshot('periphery-file-tab-drag')
    sendX(korth.app, 'mouseup', '1')
    await driver().wait(async () => (await order()).join() === 'notes.md,README.md', PATIENT, 'the dragged tab did not move first')
  })

  it('opens the side panel on the listings, keeps the map as a layer and honours ?tab=', async () => {
    const { id } = await createSession(korth.server, 'Side panel')
    await openSession(driver(), id)
    const BAR = '[data-component="side-panel"] [data-slot="tabs-trigger"]'
    const selected = () =>
      driver().executeScript<string | null>(`return document.querySelector('${BAR}[aria-selected="true"]')?.textContent ?? null`)
    // Open already on arrival: the panel stays as it was, with only its open buttons.
    await waitForScript(driver(), count('[data-component="side-panel"] [data-open-tab]') + ' === 4', 'the open buttons never showed')
    expect(
      await driver().executeScript<string[]>(
        `return [...document.querySelectorAll('${BAR}, [data-component="side-panel"] [data-slot="tabs-content"]')].map((e) => e.outerHTML.slice(0, 200))`,
      ),
    ).toEqual([])
    await clickAt(korth.app, '[data-slot="session-header-panel-toggle"]')
    await waitForScript(
      driver(),
      `return !document.querySelector('[data-component="side-panel"]')`,
      'the header toggle did not close the panel',
    )
    await clickAt(korth.app, '[data-slot="session-header-panel-toggle"]')
    await waitForScript(driver(), count('[data-component="session-listings-tab"]'), 'an empty panel did not open on the listings', PATIENT)
    expect(await selected()).toBe('Kho hàng')

    await clickAt(korth.app, '[data-component="side-panel"] [data-open-tab="map"]')
    await waitForScript(
      driver(),
      count('[data-slot="side-panel-layer"][data-tab="map"] [data-component="session-map-tab"]'),
      'the map never showed',
      PATIENT,
    )
    expect(await selected()).toBe('Bản đồ')
    await painted(driver())
    await korth.app.screenshot('periphery-side-panel-map')
    // Back on the listings the map stays mounted, hidden.
    await clickAt(korth.app, BAR, await indexOfText(driver(), BAR, 'Kho hàng'))
    await waitForScript(driver(), count('[data-component="session-listings-tab"]'), 'the listings did not come back')
    expect(
      await driver().executeScript<string>(
        `return getComputedStyle(document.querySelector('[data-slot="side-panel-layer"][data-tab="map"]')).display`,
      ),
    ).toBe('none')
    expect(await driver().executeScript<number>(count('[data-component="session-map-tab"]'))).toBe(1)

    await driver().executeScript(
      `const link = document.createElement('a'); link.href = '/session/' + arguments[0] + '?tab=customers'; document.body.append(link); link.click(); link.remove()`,
      id,
    )
    await waitForScript(driver(), count('[data-component="session-customers-tab"]'), 'the customers tab never showed', PATIENT)
    expect(await selected()).toBe('Khách')
    await driver().wait(async () => !(await driver().getCurrentUrl()).includes('tab='), PATIENT, 'the tab parameter stayed in the address')
    await painted(driver())
    await korth.app.screenshot('periphery-side-panel-customers')
  })

  it('lists the MCP servers in their states and toggles them on the server', async () => {
    await clickHeader()
    key('ctrl+semicolon')
    const rows = () =>
      driver().executeScript<{ name: string; status: string; on: boolean }[]>(
        `return [...document.querySelectorAll('[data-component="mcp-row"]')].map((r) => ({
           name: r.querySelector('[data-slot="mcp-name"]').textContent,
           status: r.querySelector('[data-slot="mcp-status"]')?.textContent ?? '',
           on: r.querySelector('[data-component="switch"]')?.hasAttribute('data-checked') ?? false }))`,
      )
    await waitForScript(driver(), count('[data-component="mcp-row"]'), 'the MCP dialog listed nothing')
    expect(await rows()).toEqual([
      { name: 'browser', status: 'failed', on: false },
      { name: 'docs', status: 'connected', on: true },
      { name: 'github', status: 'needs auth', on: false },
      { name: 'notes', status: 'disabled', on: false },
    ])
    expect(await driver().executeScript<string>(`return document.querySelector('[data-slot="dialog-description"]')?.textContent`)).toBe(
      '1 of 4 enabled',
    )
    await painted(driver())
    await korth.app.screenshot('periphery-mcp-states')

    const toggle = async (name: string) => {
      const index = (await rows()).findIndex((row) => row.name === name)
      await clickAt(korth.app, '[data-component="mcp-row"] [data-slot="switch-control"]', index)
    }
    await toggle('notes')
    await driver().wait(
      async () => (await rows()).find((row) => row.name === 'notes')?.status === 'connected',
      PATIENT,
      'notes never connected',
    )
    await toggle('docs')
    await driver().wait(
      async () => (await rows()).find((row) => row.name === 'docs')?.status === 'disabled',
      PATIENT,
      'docs never disconnected',
    )
    // The stand-in refuses the browser bridge: the row stays as it was, once the page has had the answer.
    await toggle('browser')
    await driver().wait(() => korth.app.log().includes('POST /mcp/browser/connect 400'), PATIENT, 'the switch asked nothing of the server')
    await waitForScript(driver(), `return !document.querySelector('[data-slot="mcp-pending"]')`, 'the page never took the answer')
    expect((await rows()).find((row) => row.name === 'browser')).toEqual({ name: 'browser', status: 'failed', on: false })
    const server = (await serverCall(korth.server, 'GET', '/mcp')) as Record<string, { status: string }>
    expect(Object.fromEntries(Object.entries(server).map(([name, value]) => [name, value.status]))).toEqual({
      browser: 'failed',
      docs: 'disabled',
      github: 'needs_auth',
      notes: 'connected',
    })
    expect(await driver().executeScript<string>(`return document.querySelector('[data-slot="dialog-description"]')?.textContent`)).toBe(
      '1 of 4 enabled',
    )
    await painted(driver())
    await korth.app.screenshot('periphery-mcp-toggled')
    key('Escape')
  })

  it('starts the raw message rows of the context tab at their start', async () => {
    key('Escape')
    await waitForScript(driver(), `return !document.querySelector('[data-component="dialog"]')`, 'a dialog stayed open')
    await sendPrompt(korth.server, sessionID, 'Context rows')
    await waitIdle(korth.server, sessionID)
    await openSession(driver(), sessionID)
    const ROW = '[data-component="session-context-tab"] [data-slot="context-raw-trigger"]'
    await waitForScript(driver(), count('[aria-label="View context"]'), 'the context usage button never showed')
    await clickAt(korth.app, '[aria-label="View context"]')
    await waitForScript(driver(), count(ROW) + ' >= 2', 'the context tab listed no raw messages', PATIENT)
    // How far each row's text starts from the row's own start.
    const offsets = await driver().executeScript<number[]>(
      `return [...document.querySelectorAll(arguments[0])].map((row) => {
         const range = document.createRange()
         range.selectNodeContents(row.querySelector('[data-slot="context-raw-role"]'))
         return Math.round(range.getClientRects()[0].left - row.getBoundingClientRect().left)
       })`,
      ROW,
    )
    expect(offsets.length).toBeGreaterThanOrEqual(2)
    for (const offset of offsets) expect(offset).toBeLessThanOrEqual(1)
    await painted(driver())
    await korth.app.screenshot('periphery-context-raw-rows')
  })
})
