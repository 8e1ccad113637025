// Terminal panes and side-panel file tabs in the real window against the stand-in, on the page
// Korth starts on (no session chosen): a file opened from the select-file dialog comes into view in
// a crowded tab bar, build outputs stay out of the dialog, a terminal keeps its earlier output
// behind a pager across a tab switch, and after a restart both the stored file tab of a file named
// with a quote and the stored terminal work. Keys and clicks are real X input. One launch and one
// restart serve the whole file.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { PATIENT, sendX } from './harness'
import { clickAt, painted, rectOf, serverCall, waitForScript } from './session_driving'
import { launchSignedIn, type SignedInKorth } from './signed_in'
import { connectedAfter, type Pty, shellDid, socketOpens, watchSockets } from './terminal_driving'
import { savedScreen, storedTerminals } from './terminal_store'

const count = (css: string) => `return document.querySelectorAll(${JSON.stringify(css)}).length`
/** Whether the file tab's body shows this text (the code viewer draws into a shadow root). */
const fileShows = (text: string) => `
  const deep = (node) => (node.shadowRoot ? deep(node.shadowRoot) : '') + [...node.childNodes].map((c) => (c.nodeType === 3 ? c.data : deep(c))).join('')
  const view = document.querySelector('[data-component="side-panel"] [data-component="file-tab-view"]')
  return !!view && deep(view).includes(${JSON.stringify(text)})`
const TERMINAL = '[data-component="terminal-panel"] [data-component="terminal"]'
const TERMINAL_TABS = '[data-component="terminal-panel"] [data-slot="terminal-tab"]'
const FILE_TABS = '[data-component="side-panel"] [data-slot="file-tab"]'
const QUOTED = 'q"uote.txt'
const CHAPTERS = Array.from({ length: 9 }, (_, i) => `chapter-${i + 1}-of-a-long-handbook.md`)

describe('terminal panes and file tabs', () => {
  let korth: SignedInKorth
  const project = mkdtempSync(path.join(os.tmpdir(), 'korth-terminal-tabs-'))
  const inProject = (name: string) => path.join(project, name)

  beforeAll(async () => {
    writeFileSync(inProject('README.md'), '# Project\n')
    writeFileSync(inProject('.gitignore'), 'build/\n*.tmp\n')
    mkdirSync(inProject('build/x86'), { recursive: true })
    writeFileSync(inProject('build/x86/main.o'), 'object')
    writeFileSync(inProject('main.tmp'), 'scratch')
    mkdirSync(inProject('src'))
    writeFileSync(inProject('src/main.c'), 'int main(void) { return 0; }\n')
    writeFileSync(inProject(QUOTED), 'A file whose name holds a quote.\n')
    for (const name of CHAPTERS) writeFileSync(inProject(name), `# ${name}\n`)
    writeFileSync(inProject('pager.txt'), Array.from({ length: 300 }, (_, i) => `pager line ${i + 1}`).join('\n') + '\n')
    korth = await launchSignedIn({ cwd: project })
    await waitForComposer()
  }, 600_000)
  afterAll(async () => {
    await korth?.close()
    rmSync(project, { recursive: true, force: true })
  })

  const driver = () => korth.app.driver
  const key = (...keys: string[]) => sendX(korth.app, 'key', '--delay', '60', ...keys)
  const type = (text: string) => sendX(korth.app, 'type', '--delay', '30', text)
  const waitForComposer = () =>
    waitForScript(
      driver(),
      `return !!document.querySelector('[data-component="prompt-input"], [data-component="new-session-view"]')`,
      'the page never drew',
      45_000,
    )
  /** Takes the focus out of the terminal and the dialogs, once the page shows its header. */
  const clickColumn = async () => {
    await waitForScript(driver(), `return !!document.querySelector('[data-component="session-header"]')`, 'the session header is gone')
    await clickAt(korth.app, '[data-component="session-header"]')
  }

  const shellMade = (name: string, what: string) => shellDid(driver(), inProject(name), what)
  const firstTerminal = () => storedTerminals(korth.dataDir)[0]

  /** Opens the select-file dialog with its key and types into its search. */
  async function searchFiles(query: string) {
    await clickColumn()
    key('ctrl+p')
    await waitForScript(
      driver(),
      `return document.activeElement?.matches('[data-slot="list-search"] input')`,
      'the dialog did not focus its search',
    )
    type(query)
  }

  async function openFromDialog(query: string, file: string) {
    await searchFiles(query)
    await waitForScript(
      driver(),
      `return [...document.querySelectorAll('[data-slot="list-item"]')].some((row) => row.dataset.key === arguments[0])`,
      `the dialog never listed ${file}`,
      PATIENT,
      file,
    )
    // Enter opens the best match: the row typed for has to be the active one.
    await waitForScript(
      driver(),
      `return document.querySelector('[data-slot="list-item"][data-active="true"]')?.dataset.key === arguments[0]`,
      `${file} was not the best match`,
      PATIENT,
      file,
    )
    key('Return')
    await waitForScript(driver(), `return !document.querySelector('[data-component="dialog"]')`, 'the dialog stayed open')
  }

  /** How far the selected file tab sticks out of the tab bar's visible part, in whole pixels (0 when it is inside). */
  const selectedTabOutside = () =>
    driver().executeScript<{ name: string; outside: number } | null>(`
      const list = document.querySelector('[data-component="side-panel"] [data-slot="tabs-list"]')
      const tab = [...list.querySelectorAll('[data-slot="file-tab"]')].find((t) => t.querySelector('[aria-selected="true"]'))
      if (!tab) return null
      const l = list.getBoundingClientRect(), t = tab.getBoundingClientRect()
      return { name: tab.textContent, outside: Math.round(Math.max(0, l.left - t.left, t.right - l.right)) }`)

  it('leaves build outputs out of the select-file dialog and scrolls the opened file tab into view', async () => {
    await searchFiles('main')
    // The answer to "main": src/main.c, and no longer the files of the empty search.
    await waitForScript(
      driver(),
      `return !!document.querySelector('[data-slot="list-item"][data-key="src/main.c"]') && !document.querySelector('[data-slot="list-item"][data-key="README.md"]')`,
      'the dialog never answered the search',
    )
    const listed = await driver().executeScript<string[]>(
      `return [...document.querySelectorAll('[data-slot="list-item"]')].map((row) => row.dataset.key)`,
    )
    expect(listed).toEqual(['src/main.c'])
    await painted(driver())
    await korth.app.screenshot('file-tabs-dialog-without-build-outputs')
    key('Escape')
    await waitForScript(driver(), `return !document.querySelector('[data-component="dialog"]')`, 'the dialog stayed open')

    for (const [i, name] of CHAPTERS.entries()) await openFromDialog(`chapter-${i + 1}-`, name)
    await waitForScript(driver(), `${count(FILE_TABS)} === ${CHAPTERS.length}`, 'not every chapter got a tab')
    // The bar is full: the tabs run past its right edge, and the one just opened is in view.
    expect(
      await driver().executeScript<boolean>(
        `const list = document.querySelector('[data-component="side-panel"] [data-slot="tabs-list"]'); return list.scrollWidth > list.clientWidth + 200`,
      ),
    ).toBe(true)
    await driver()
      .wait(async () => (await selectedTabOutside())?.outside === 0, PATIENT)
      .catch(async () => {
        throw new Error(`the last opened tab is out of view: ${JSON.stringify(await selectedTabOutside())}`)
      })
    expect((await selectedTabOutside())?.name).toBe(CHAPTERS.at(-1))
    await painted(driver())
    await korth.app.screenshot('file-tabs-opened-tab-in-view')
    // Opening the first one again scrolls back to it.
    await openFromDialog('chapter-1-', CHAPTERS[0])
    await driver().wait(async () => (await selectedTabOutside())?.name === CHAPTERS[0], PATIENT, 'the first tab was not chosen again')
    await driver().wait(async () => (await selectedTabOutside())?.outside === 0, PATIENT, 'the first tab stayed out of view')
    expect(await driver().executeScript<number>(count(FILE_TABS))).toBe(CHAPTERS.length)
    await painted(driver())
    await korth.app.screenshot('file-tabs-reopened-tab-in-view')
  })

  it("keeps a terminal's earlier output behind a pager across a tab switch", async () => {
    await watchSockets(driver())
    await clickColumn()
    key('ctrl+grave')
    await waitForScript(driver(), count(`${TERMINAL} canvas`), 'the terminal panel did not open with a terminal', PATIENT)
    await connectedAfter(driver(), 0, 'the first terminal never connected')
    await clickAt(korth.app, TERMINAL)
    type('echo EARLIER-$((40+2)); touch earlier-done\n')
    await shellMade('earlier-done', 'the shell never ran the first command')
    type('touch pager-open; less pager.txt\n')
    await shellMade('pager-open', 'the pager never started')
    await painted(driver())
    await korth.app.screenshot('terminal-pager-open')

    // Another terminal takes the pane: the first one's screen is saved, the pager and what lies behind it.
    await clickColumn()
    key('ctrl+shift+grave')
    await waitForScript(driver(), `${count(TERMINAL_TABS)} === 2`, 'the second terminal never appeared')
    await savedScreen(
      driver(),
      firstTerminal,
      (b) => b.includes('EARLIER-42') && b.includes('pager line 1'),
      'the screen behind the pager was not saved',
    )

    // Back to the first: the pager is shown again; closing it brings the earlier output back.
    const opens = await socketOpens(driver())
    await clickAt(korth.app, TERMINAL_TABS, 0)
    await connectedAfter(driver(), opens, 'the first terminal did not connect again')
    await clickAt(korth.app, TERMINAL)
    key('q')
    type('echo AFTER-$((1+1)); touch after-done\n')
    await shellMade('after-done', 'the shell never came back from the pager')
    await painted(driver())
    await korth.app.screenshot('terminal-earlier-output-after-pager')

    await clickAt(korth.app, TERMINAL_TABS, 1)
    const after = await savedScreen(driver(), firstTerminal, (b) => b.includes('AFTER-2'), 'the screen after the pager was not saved')
    expect(after).toContain('EARLIER-42')
    expect(after).not.toContain('pager line 1')
  })

  it('comes back after a restart with a working terminal and the tab of a file named with a quote', async () => {
    await openFromDialog('quote', QUOTED)
    await waitForScript(
      driver(),
      `return [...document.querySelectorAll('[data-slot="file-tab-name"]')].some((n) => n.textContent === arguments[0])`,
      'the quoted file got no tab',
      PATIENT,
      QUOTED,
    )
    await waitForScript(driver(), fileShows('holds a quote'), 'the quoted file never showed')
    await clickAt(korth.app, TERMINAL_TABS, 0)
    const before = ((await serverCall(korth.server, 'GET', '/pty')) as Pty[]).map((pty) => pty.id)

    await korth.relaunch()
    await waitForComposer()
    // The page works: every stored tab is back, the quoted file's among them, and shows its file.
    let names: string[] = []
    await driver()
      .wait(async () => {
        names = await driver().executeScript<string[]>(
          `return [...document.querySelectorAll(arguments[0])].map((name) => name.textContent)`,
          `${FILE_TABS} [data-slot="file-tab-name"]`,
        )
        return names.length === CHAPTERS.length + 1 && names.includes(QUOTED)
      }, PATIENT)
      .catch(() => {
        throw new Error(`the stored tabs did not come back: ${JSON.stringify(names)}`)
      })
    const quoted = names.indexOf(QUOTED)
    await clickAt(korth.app, `${FILE_TABS} [data-slot="file-tab-name"]`, quoted)
    await waitForScript(driver(), fileShows('holds a quote'), 'the quoted file did not show after the restart', PATIENT)
    // The tab clicked stays in view.
    await driver().wait(async () => (await selectedTabOutside())?.outside === 0, PATIENT, 'the clicked tab went out of view')
    expect(await driver().executeScript<number>(count('[data-component="error-page"]'))).toBe(0)
    await painted(driver())
    await korth.app.screenshot('file-tab-quote-after-restart')

    // The terminal's shell ended with the old server: the tab gets a new one that answers.
    await waitForScript(driver(), count(`${TERMINAL} canvas`), 'the terminal panel did not come back', PATIENT)
    let ptys: Pty[] = []
    await driver()
      .wait(async () => {
        ptys = (await serverCall(korth.server, 'GET', '/pty')) as Pty[]
        // A pane reports its size once its socket is open.
        return ptys.some((pty) => !before.includes(pty.id) && (pty.size.cols !== 80 || pty.size.rows !== 24))
      }, PATIENT)
      .catch(() => {
        throw new Error(`no terminal of the new server was connected: ${JSON.stringify(ptys)}`)
      })
    await clickAt(korth.app, TERMINAL)
    type('echo ALIVE-$((2+3)); touch alive\n')
    await shellMade('alive', 'typing into the restored terminal reached no shell')
    await painted(driver())
    await korth.app.screenshot('terminal-working-after-restart')
  })
})
