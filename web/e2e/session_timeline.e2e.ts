// The conversation timeline in the real window against the scripted agent: a run streaming into one
// turn, every built-in tool card in its states, the permission and question prompts answered with
// real clicks and typing, the task card following its child session, an error, a retry counting
// down, the review's two layouts, the rail, and scroll following. One launch serves the whole file.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { PATIENT, sendX } from './harness'
import {
  clickAt,
  indexOfText,
  openSession,
  painted,
  rectOf,
  scrollRests,
  sendPrompt,
  serverCall,
  turnWheel,
  waitForScript,
  waitIdle,
  watchSessionRequests,
  LAST_TURN,
  openCard,
  openLastTurnSteps,
  pointAtRail,
} from './session_driving'
import { createSession, launchSignedIn, type SignedInKorth } from './signed_in'

const count = (css: string) => `return document.querySelectorAll(${JSON.stringify(css)}).length`
const text = (css: string) => `return document.querySelector(${JSON.stringify(css)})?.textContent ?? null`
const BUILT_IN = ['read', 'list', 'glob', 'grep', 'webfetch', 'bash', 'edit', 'write', 'todowrite', 'question', 'task']

describe('the conversation timeline', () => {
  let korth: SignedInKorth
  /** The session of the first test: a full run with tool cards and changed files. */
  let demo: string
  // The agent works in a project folder of the test's own, never in the checkout.
  const project = mkdtempSync(path.join(os.tmpdir(), 'korth-timeline-project-'))

  beforeAll(async () => {
    mkdirSync(path.join(project, 'src'))
    writeFileSync(path.join(project, 'README.md'), '# Project\n\nA project folder.\n')
    writeFileSync(path.join(project, 'src', 'config.ts'), 'export function loadConfig() {}\n')
    writeFileSync(path.join(project, 'src', 'main.ts'), 'import { loadConfig } from "./config"\nloadConfig()\n')
    // A file the agent rewrites, so the review has both sides to show.
    writeFileSync(path.join(project, 'zelvo-demo.md'), '# Old notes\n\nWritten before the agent came.\n')
    // The permission test counts the answers the stand-in receives in its request log.
    korth = await launchSignedIn({ cwd: project, env: { ZELVO_LOG_REQUESTS: '1' } })
  })
  afterAll(async () => {
    await korth?.close()
    rmSync(project, { recursive: true, force: true })
  })

  const driver = () => korth.app.driver

  async function freshSession(title: string) {
    const { id } = await createSession(korth.server, title)
    await openSession(driver(), id)
    return id
  }

  /** Opens the steps of the last turn when they are closed (an idle turn closes them). */
  async function showSteps() {
    // Once the page has seen the turn end: its end closes the steps again.
    await openLastTurnSteps(korth.app)
    await waitForScript(
      driver(),
      count(`${LAST_TURN} [data-slot="session-turn-collapsible-content-inner"] [data-component="tool-part-wrapper"]`),
      'the steps did not open',
      PATIENT,
    )
  }

  /** The tool parts of the session's last reply, as the server holds them. */
  async function toolStates(sessionID: string) {
    const messages = (await serverCall(korth.server, 'GET', `/session/${sessionID}/message`)) as { info: { role: string }; parts: any[] }[]
    const last = messages.filter((m) => m.info.role === 'assistant').at(-1)
    return (last?.parts ?? []).filter((p) => p.type === 'tool').map((p) => ({ tool: p.tool as string, state: p.state }))
  }

  /** Clicks the question option with this label. */
  async function clickOption(label: string) {
    const css = '[data-component="question-prompt"] [data-slot="question-option"]'
    const index = await driver().executeScript<number>(
      `return [...document.querySelectorAll(arguments[0])].findIndex((b) => b.querySelector('[data-slot="option-label"]')?.textContent === arguments[1])`,
      css,
      label,
    )
    if (index < 0) throw new Error(`no option "${label}"`)
    await clickAt(korth.app, css, index)
  }

  /** Clicks the button with this label inside `scope`, with the real mouse. */
  async function clickButton(scope: string, label: string) {
    const css = `${scope} button`
    const index = await indexOfText(driver(), css, label)
    if (index < 0) throw new Error(`no button "${label}" in ${scope}`)
    await clickAt(korth.app, css, index)
  }

  it('streams a full scripted run into one turn with its steps, then shows the response and changed files', async () => {
    demo = await freshSession('Full run')
    await sendPrompt(korth.server, demo, 'Show everything #demo #long:400')
    // While the agent works, the newest turn shows its steps and what it is doing.
    await waitForScript(
      driver(),
      count('[data-slot="session-turn-collapsible-content-inner"] [data-component="tool-part-wrapper"]'),
      'no steps while working',
    )
    const status = await waitForScript<string>(
      driver(),
      'const t = document.querySelector(\'[data-slot="session-turn-collapsible-trigger-content"]\'); return t?.querySelector(\'[data-component="spinner"]\') ? t.textContent : ""',
      'the working turn never showed its status',
    )
    expect(status).toMatch(/Thinking|Gathering|Searching|Running|Making|Planning|Delegating|Considering/)
    await korth.app.screenshot('timeline-working')
    await waitIdle(korth.server, demo)
    await waitForScript(
      driver(),
      'return !!document.querySelector(\'[data-slot="session-turn-summary-section"] [data-component="markdown"] p\')',
      'the response never showed',
    )
    expect(await driver().executeScript(count('[data-slot="session-turn-message-container"]'))).toBe(1)
    // Idle: the steps close; the response and the changed files show.
    expect(await driver().executeScript(count('[data-slot="session-turn-collapsible-content-inner"]'))).toBe(0)
    const files = await driver().executeScript<string[]>(
      'return [...document.querySelectorAll(\'[data-slot="session-turn-filename"]\')].map((e) => e.textContent)',
    )
    expect(files).toContain('zelvo-demo.md')
    await showSteps()
    await painted(driver())
    await korth.app.screenshot('timeline-run')

    // Completed cards open onto their output: the shell's command block, the edit's diff with its error.
    // Each card opened and seen open before the next: one that opens moves those below it, and a
    // click aimed before the move lands elsewhere.
    for (const tool of ['bash', 'edit', 'list']) await openCard(korth.app, `[data-component="tool-trigger"][data-tool="${tool}"]`)
    await waitForScript(
      driver(),
      'return !!document.querySelector(\'[data-component="edit-content"] [data-component="diff"]\')',
      'the edit card did not show its diff',
    )
    expect(await driver().executeScript(text('[data-component="diagnostics"] [data-slot="diagnostic"]'))).toBe(
      'Error[3:1]Sentence is long.',
    )
    const command = await waitForScript<string>(
      driver(),
      'return [...document.querySelectorAll(\'[data-component="tool-output"] pre\')].map((p) => p.textContent).find((t) => t.startsWith("$ "))',
      'the shell card shows no command block',
    )
    // One block: the command, an empty line, and the output with its own fence kept as text.
    expect(command).toContain('$ cat src/main.ts\n\n```ts')
    await rectOf(driver(), '[data-component="tool-trigger"][data-tool="bash"]')
    await painted(driver())
    await korth.app.screenshot('tool-cards-completed')
  })

  it('shows every built-in tool card pending, running and failed', async () => {
    const id = await freshSession('Tool states')
    await sendPrompt(korth.server, id, 'Every card in every state #states')
    await waitForScript(
      driver(),
      `return document.querySelectorAll('[data-component="tool-trigger"][data-status="pending"]').length === ${BUILT_IN.length}`,
      'the pending cards never showed',
      PATIENT,
    )
    const byStatus = await driver().executeScript<Record<string, string[]>>(`
      const out = {}
      for (const row of document.querySelectorAll('[data-component="tool-trigger"][data-status]')) {
        (out[row.dataset.status] ??= []).push(row.dataset.tool)
      }
      return out`)
    expect([...byStatus.running].sort()).toEqual([...BUILT_IN].sort())
    expect([...byStatus.pending].sort()).toEqual([...BUILT_IN].sort())
    expect(await driver().executeScript(count('[data-component="tool-error"]'))).toBe(BUILT_IN.length)
    // A running call's icon pulses.
    const animation = await driver().executeScript<string>(
      'return getComputedStyle(document.querySelector(\'[data-component="tool-trigger"][data-status="running"] [data-slot="tool-icon-wrapper"]\')).animationName',
    )
    expect(animation).toBe('icon-pulse')
    await clickAt(korth.app, '[data-component="tool-trigger"][data-status="running"][data-tool="read"]')
    await painted(driver())
    await korth.app.screenshot('tool-cards-states')
    await serverCall(korth.server, 'POST', `/session/${id}/abort`)
    await waitIdle(korth.server, id)
  })

  it('answers a permission once: the buttons send one reply and the edit completes', async () => {
    const id = await freshSession('Permission')
    await sendPrompt(korth.server, id, 'Change the notes #permission')
    await waitForScript(driver(), count('[data-component="permission-prompt"]'), 'the permission prompt never showed')
    expect(await driver().executeScript(count('[data-component="tool-part-wrapper"][data-permission="true"]'))).toBeGreaterThan(0)
    await painted(driver())
    await korth.app.screenshot('permission-prompt')
    const before = korth.app
      .log()
      .split('\n')
      .filter((line) => line.includes('/permissions/')).length
    // A double click: the first disables the buttons until the server has the answer.
    const index = await indexOfText(driver(), '[data-component="permission-prompt"] button', 'Allow once')
    const rect = (await rectOf(driver(), '[data-component="permission-prompt"] button', index))!
    sendX(
      korth.app,
      'mousemove',
      String(Math.round(rect.x + rect.width / 2)),
      String(Math.round(rect.y + rect.height / 2)),
      'click',
      '--repeat',
      '2',
      '--delay',
      '30',
      '1',
    )
    await waitForScript(
      driver(),
      'return !document.querySelector(\'[data-component="permission-prompt"]\')',
      'the prompt stayed after the answer',
    )
    await waitIdle(korth.server, id)
    const after = korth.app
      .log()
      .split('\n')
      .filter((line) => line.includes('/permissions/')).length
    expect(after - before).toBe(1)
    const content = readFileSync(path.join(korth.server.directory, 'zelvo-demo.md'), 'utf8')
    expect(content).toContain('Added after asking for permission.')
    expect((await toolStates(id)).map((call) => [call.tool, call.state.status])).toEqual([['edit', 'completed']])
    await showSteps()
    expect(await driver().executeScript(text('[data-component="tool-trigger"][data-tool="edit"] [data-slot="message-part-title"]'))).toBe(
      'Edit',
    )
    await painted(driver())
    await korth.app.screenshot('permission-answered')
  })

  it('answers questions in single, own-answer and multiple modes, and skips one', async () => {
    const id = await freshSession('Questions')
    const prompt = '[data-component="question-prompt"]'
    const answered = async (expected: string[][]) => {
      await waitForScript(driver(), `return !document.querySelector('${prompt}')`, 'the question prompt stayed')
      await waitIdle(korth.server, id)
      const [call] = await toolStates(id)
      expect([call.tool, call.state.status, call.state.metadata?.answers]).toEqual(['question', 'completed', expected])
    }

    // Single choice: one click answers.
    await sendPrompt(korth.server, id, 'One question #question-one')
    await waitForScript(driver(), count(prompt), 'the single question never showed')
    expect(await driver().executeScript(count(`${prompt} [data-slot="question-tab"]`))).toBe(0)
    await painted(driver())
    await korth.app.screenshot('question-single')
    await clickOption('Tiếng Việt')
    await answered([['Tiếng Việt']])

    // An own answer, typed on the keyboard and sent with Enter.
    await sendPrompt(korth.server, id, 'One more #question-one')
    await waitForScript(driver(), count(prompt), 'the second question never showed')
    await clickOption('Nhập câu trả lời khác')
    await waitForScript(
      driver(),
      'return document.activeElement?.dataset.slot === "custom-input"',
      'the own-answer field did not take the focus',
    )
    sendX(korth.app, 'type', '--delay', '40', 'Both, please')
    await painted(driver())
    await korth.app.screenshot('question-custom')
    sendX(korth.app, 'key', 'Return')
    await answered([['Both, please']])

    // Three questions, the second with several answers, checked on the review and sent.
    await sendPrompt(korth.server, id, 'Three questions #question')
    await waitForScript(driver(), count(prompt), 'the three questions never showed')
    await clickOption('English')
    await waitForScript(
      driver(),
      `return document.querySelector('${prompt} [data-slot="question-text"]')?.textContent.includes('chọn tất cả phù hợp')`,
      'the second question did not follow',
    )
    await clickOption('Summary')
    await clickOption('Next steps')
    await clickButton(prompt, 'Tiếp')
    await clickOption('Short')
    await waitForScript(driver(), count(`${prompt} [data-slot="question-review"]`), 'the review did not show')
    const review = await driver().executeScript<string[]>(
      `return [...document.querySelectorAll('${prompt} [data-slot="review-value"]')].map((v) => v.textContent)`,
    )
    expect(review).toEqual(['English', 'Summary, Next steps', 'Short'])
    await painted(driver())
    await korth.app.screenshot('question-review')
    await clickButton(prompt, 'Gửi')
    await answered([['English'], ['Summary', 'Next steps'], ['Short']])
    await showSteps()
    const card = `${LAST_TURN} [data-component="tool-trigger"][data-tool="question"]`
    await waitForScript(driver(), text(`${card} [data-slot="basic-tool-tool-subtitle"]`), 'no question card')
    expect(await driver().executeScript(text(`${card} [data-slot="basic-tool-tool-subtitle"]`))).toBe('3 đã trả lời')
    // Answered when it was made, so it opens by itself.
    await waitForScript(driver(), count(`${LAST_TURN} [data-component="question-answers"]`), 'the answered card is not open')
    await painted(driver())
    await korth.app.screenshot('question-answered')

    // Skipped: the call fails and says so.
    await sendPrompt(korth.server, id, 'Skip these #question')
    await waitForScript(driver(), count(prompt), 'the skipped questions never showed')
    await clickButton(prompt, 'Bỏ qua')
    await waitForScript(driver(), `return !document.querySelector('${prompt}')`, 'the skipped prompt stayed')
    await waitIdle(korth.server, id)
    const [skipped] = await toolStates(id)
    expect([skipped.state.status, skipped.state.error]).toEqual(['error', 'The user dismissed this question.'])
  })

  it('moves between turns with the rail', async () => {
    // The questions session holds four turns.
    const targets = await driver().executeScript<string[]>(
      'return [...document.querySelectorAll("[data-message-id]")].map((e) => e.dataset.messageId)',
    )
    expect(targets.length).toBe(4)
    await waitForScript(
      driver(),
      count('[data-slot="session-message-rail-compact"] [data-slot="message-nav-tick-button"]'),
      'no rail ticks',
    )
    await pointAtRail(korth.app)
    await painted(driver())
    await korth.app.screenshot('rail-titles')
    await clickAt(korth.app, '[data-slot="message-nav-tooltip-content"] [data-slot="message-nav-message-button"]', 0)
    await waitForScript(
      driver(),
      `return location.hash === '#message-${targets[0]}'`,
      'the rail did not name the first turn in the address',
    )
    await waitForScript(
      driver(),
      `const s = document.querySelector('[data-slot="session-scroller"]'); const t = document.getElementById('message-${targets[0]}'); return Math.abs(t.getBoundingClientRect().top - s.getBoundingClientRect().top) < 4`,
      'the first turn did not come to the top',
      PATIENT,
    )
    sendX(korth.app, 'mousemove', '900', '500')
    await painted(driver())
    await korth.app.screenshot('rail-jumped')

    // With the side panel closed the column is wide enough for the titles in place of the ticks:
    // the titles' form is built then, and the ticks' form holds nothing.
    const panelOpen = await driver().executeScript<number>(count('[data-slot="session-page-side-panel"]'))
    if (panelOpen) await clickAt(korth.app, '[data-slot="session-header-panel-toggle"]')
    const titles = '[data-slot="session-message-rail-full"] [data-slot="message-nav-message-button"]'
    await waitForScript(
      driver(),
      `return document.querySelectorAll('${titles}').length === 4 && !document.querySelector('[data-slot="session-message-rail-compact"] *')`,
      'the wide rail did not show its titles alone',
    )
    await clickAt(korth.app, titles, 3)
    await waitForScript(
      driver(),
      `return location.hash === '#message-${targets[3]}'`,
      'the title did not name the last turn in the address',
    )
    await painted(driver())
    await korth.app.screenshot('rail-wide-titles')
    if (panelOpen) {
      await clickAt(korth.app, '[data-slot="session-header-panel-toggle"]')
      await waitForScript(driver(), count('[data-slot="session-page-side-panel"]'), 'the side panel did not open again')
    }
  })

  it("follows the task card into its child session, and answers the child's permission in place", async () => {
    await openSession(driver(), demo)
    await showSteps()
    await waitForScript(driver(), count('[data-component="tool-trigger"][data-tool="task"]'), 'no task card in the full run')
    await clickAt(korth.app, '[data-component="tool-trigger"][data-tool="task"] [data-slot="basic-tool-tool-subtitle"]')
    await waitForScript(
      driver(),
      'return location.pathname.startsWith("/session/") && !location.pathname.endsWith(arguments[0])',
      'the subtitle did not open the child session',
      PATIENT,
      demo,
    )
    await waitForScript(
      driver(),
      `return document.querySelector('[data-slot="user-message-text"]')?.textContent === 'Find where the configuration is loaded.'`,
      'the child session did not show',
    )
    await painted(driver())
    await korth.app.screenshot('task-child-session')

    const id = await freshSession('Task permission')
    await sendPrompt(korth.server, id, 'Delegate it #task-permission')
    await waitForScript(
      driver(),
      count('[data-component="tool-part-wrapper"][data-permission="true"] [data-component="permission-prompt"]'),
      'the child permission never showed in the task card',
    )
    await painted(driver())
    await korth.app.screenshot('task-permission')
    await clickButton('[data-component="permission-prompt"]', 'Allow once')
    await waitIdle(korth.server, id)
    await waitForScript(driver(), 'return !document.querySelector(\'[data-component="permission-prompt"]\')', 'the child permission stayed')
  })

  it('shows a failed reply in an error card, and a retry counting down', async () => {
    const id = await freshSession('Failures')
    await sendPrompt(korth.server, id, 'Fail please #error')
    await waitForScript(driver(), text('.error-card'), 'no error card')
    expect(await driver().executeScript(text('.error-card'))).toContain('The scripted provider failed with status 500')
    await painted(driver())
    await korth.app.screenshot('turn-error')

    await sendPrompt(korth.server, id, 'Retry please #retry:6')
    // The seconds the countdown shows, or null once the retry is no longer shown.
    const SECONDS = `const shown = document.querySelector('[data-slot="session-turn-retry-seconds"]')?.textContent.match(/in (\\d+)s/)
      const seconds = shown ? Number(shown[1]) : null`
    const first = await waitForScript<number>(driver(), `${SECONDS}; return seconds`, 'no retry countdown')
    await painted(driver())
    await korth.app.screenshot('retry-countdown')
    // Until the countdown shows fewer seconds, or the retry ends (which a countdown that never moves
    // lets come first): the attempt is read in the same look, while the retry still shows.
    const later = await waitForScript<{ seconds: number | null; attempt: string | null }>(
      driver(),
      `${SECONDS}
       return (seconds === null || seconds < arguments[0]) &&
         { seconds, attempt: document.querySelector('[data-slot="session-turn-retry-attempt"]')?.textContent ?? null }`,
      'the retry countdown neither counted down nor ended',
      PATIENT,
      first,
    )
    expect(later.seconds, 'the retry ended before its countdown moved').not.toBeNull()
    expect(later.seconds).toBeLessThan(first)
    expect(later.attempt).toBe('(#1)')
    await waitIdle(korth.server, id)
  })

  it('reviews the changes in split and unified layouts', async () => {
    await openSession(driver(), demo)
    const review = '[data-slot="session-page-side-panel"] [data-component="session-review"]'
    await waitForScript(driver(), count(`${review} [data-slot="accordion-item"]`), 'the review lists no file')
    // The rows open by themselves only for changes present when the review is made.
    if (!(await driver().executeScript(count(`${review} [data-slot="accordion-item"][data-expanded]`))))
      await clickButton(review, 'Expand all')
    await waitForScript(
      driver(),
      count(`${review} [data-slot="accordion-item"][data-expanded] [data-component="diff"]`),
      'the review shows no diff',
    )
    // The diff viewer draws in its own shadow tree and names its layout there.
    const layout = () =>
      driver().executeScript<string | null>(`
        const diff = document.querySelector('${review} [data-component="diff"]')
        const host = [diff, ...diff.querySelectorAll('*')].find((e) => e.shadowRoot)
        return host?.shadowRoot.querySelector('pre[data-diff-type]')?.getAttribute('data-diff-type') ?? null`)
    await driver().wait(async () => (await layout()) === 'split', PATIENT, 'the diff is not split')
    await painted(driver())
    await korth.app.screenshot('review-split')
    await clickAt(korth.app, `${review} [data-slot="radio-group-item-label"]`, 0)
    await driver().wait(async () => (await layout()) === 'single', PATIENT, 'the diff did not turn unified')
    await painted(driver())
    await korth.app.screenshot('review-unified')
  })

  const SCROLLER = '[data-slot="session-scroller"]'
  const scrollTop = () => driver().executeScript<number>(`return document.querySelector('${SCROLLER}').scrollTop`)
  const fromBottom = () =>
    driver().executeScript<number>(`const s = document.querySelector('${SCROLLER}'); return s.scrollHeight - s.clientHeight - s.scrollTop`)
  /** Real wheel turns at a point, done once the page has had them all: button 4 turns up, 5 down. */
  const wheel = (x: number, y: number, button: '4' | '5', turns: number) => turnWheel(korth.app, x, y, button, turns)
  const scrollerMiddle = async () => {
    const r = (await driver().executeScript<{ x: number; y: number; width: number; height: number }>(
      `const r = document.querySelector('${SCROLLER}').getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }`,
    ))!
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 }
  }
  /** Frames over which a check must hold, and of them the last ones with the page done and still. */
  const HOLD_FRAMES = 60
  const STILL_FRAMES = 30
  /**
   * Until the check has held at every frame the page drew while it finished what could still move the
   * view, counted in frames (a busy machine draws fewer, and gets as many looks): HOLD_FRAMES frames at
   * least, and STILL_FRAMES in a row at the end with the content's height unchanged and no request
   * about a session unanswered (the refresh of a session the page held waits for a spare moment after
   * the opening). What moves a view comes within a few frames of the work that moves it.
   */
  async function holds(script: string, what: string) {
    await waitForScript(driver(), script, what)
    await watchSessionRequests(driver())
    const broken = await driver()
      .executeAsyncScript<string | null>(
        `const [least, still] = arguments, done = arguments[arguments.length - 1]
         const check = () => { ${script} }
         let frames = 0, quiet = 0, height
         // Each look is taken in a frame, after its layout and the page's own resize observers (older
         // than this one) have moved the view with what changed size: a look between frames can see
         // content laid out anew before the view has moved with it, which no frame shows. An
         // observation made in the frame's callbacks is reported later in the same frame.
         const atFrame = (look) =>
           requestAnimationFrame(() => {
             const watch = new ResizeObserver(() => (watch.disconnect(), look()))
             watch.observe(document.documentElement)
           })
         const look = () => {
           if (!check()) return done('it stopped holding at frame ' + frames)
           frames++
           const now = document.querySelector('${SCROLLER}')?.scrollHeight
           quiet = now === height && window.__e2eSessionRequests.size === 0 ? quiet + 1 : 0
           height = now
           if (frames >= least && quiet >= still) return done(null)
           atFrame(look)
         }
         atFrame(look)`,
        HOLD_FRAMES,
        STILL_FRAMES,
      )
      .catch((error: Error) => `the page never came to rest (${error.message})`)
    expect(broken, what).toBeNull()
  }

  it('follows a streaming reply and stops following when the user scrolls up', async () => {
    const id = await freshSession('Streaming')
    await sendPrompt(korth.server, id, 'A long answer #long:2500')
    await waitForScript(
      driver(),
      `const s = document.querySelector('${SCROLLER}'); return s && s.scrollHeight > s.clientHeight + 400`,
      'the reply never outgrew the view',
      PATIENT,
    )
    // Five looks, each once the reply has grown by a few more lines and the page has drawn frames
    // since, in which a view that follows has come down with it.
    let height = await driver().executeScript<number>(`return document.querySelector('${SCROLLER}').scrollHeight`)
    for (let look = 0; look < 5; look++) {
      height = await waitForScript<number>(
        driver(),
        `const h = document.querySelector('${SCROLLER}').scrollHeight; return h >= arguments[0] + 60 && h`,
        'the reply stopped growing',
        PATIENT,
        height,
      )
      await painted(driver())
      expect(await fromBottom()).toBeLessThan(150)
    }
    await korth.app.screenshot('autoscroll-following')
    // Following only ever moves the view down: a scroll that takes it up is the wheel's. (A position
    // read before the wheel is no mark: the reply grows, and the view with it, until the wheel lands.)
    await driver().executeScript(
      `const s = document.querySelector('${SCROLLER}'); let last = s.scrollTop; window.__e2eWentUp = false
       s.addEventListener('scroll', () => { if (s.scrollTop < last) window.__e2eWentUp = true; last = s.scrollTop })`,
    )
    const middle = await scrollerMiddle()
    await wheel(middle.x, middle.y, '4', 3)
    // The wheel took the view up, and its smooth scroll came to rest while the reply keeps growing below.
    await waitForScript(driver(), 'return window.__e2eWentUp', 'the wheel did not scroll up', PATIENT)
    const top = await scrollRests(driver(), SCROLLER, 'after the wheel')
    const gap = await fromBottom()
    // Nothing must take the view down: checked once the reply has grown well below the reader and the
    // page has drawn frames since, in which a view still following would have moved.
    await driver().wait(async () => (await fromBottom()) > gap + 200, PATIENT, 'the reply never grew below the reader')
    await painted(driver())
    expect(await scrollTop()).toBeLessThanOrEqual(top)
    await korth.app.screenshot('autoscroll-stopped')
    await serverCall(korth.server, 'POST', `/session/${id}/abort`)
    await waitIdle(korth.server, id)
  })
  /** Where the view is and which turns are drawn: what a failed wait on the timeline reports. */
  const viewState = () =>
    driver().executeScript(
      `const s = document.querySelector('${SCROLLER}')
       return { url: location.pathname + location.hash, scrollTop: s?.scrollTop, scrollHeight: s?.scrollHeight, clientHeight: s?.clientHeight,
         turns: [...document.querySelectorAll('[data-slot="session-turn-wrapper"]')].map((t) => t.dataset.drawn + '@' + t.offsetTop + '+' + t.offsetHeight),
         firstTurn: document.querySelector('[data-slot="session-turn-wrapper"]')?.innerHTML.replace(/<svg.*?<\\/svg>/g, '').slice(0, 600) }`,
    )
  /** A wait on the timeline that, failing, says where the view is and which turns are drawn. */
  const withViewState = <T>(waiting: Promise<T>) =>
    waiting.catch(async (error: Error) => {
      throw new Error(`${error.message}; the view: ${JSON.stringify(await viewState())}`)
    })
  const AT_BOTTOM = `const s = document.querySelector('${SCROLLER}'); return !!s && s.scrollHeight - s.clientHeight - s.scrollTop < 4`
  const atTop = (messageID: string) =>
    `const s = document.querySelector('${SCROLLER}'); const t = document.getElementById('message-${messageID}')
     return !!s && !!t && Math.abs(t.getBoundingClientRect().top - s.getBoundingClientRect().top) < 4`

  it('keeps a reader who scrolled up during a retry where they are when the retry ends', async () => {
    const id = await freshSession('Retry while reading')
    await sendPrompt(korth.server, id, 'Something to read first #long:600')
    await waitIdle(korth.server, id)
    await sendPrompt(korth.server, id, 'Retry, then answer #retry:10 #long:1500')
    await waitForScript(driver(), 'return !!document.querySelector(\'[data-slot="session-turn-retry-seconds"]\')', 'no retry shown')
    const middle = await scrollerMiddle()
    await wheel(middle.x, middle.y, '4', 4)
    await driver().wait(async () => (await fromBottom()) > 300, PATIENT, 'the wheel did not scroll up')
    const top = await scrollRests(driver(), SCROLLER, 'after the wheel')
    const retrying = 'return !!document.querySelector(\'[data-slot="session-turn-retry-seconds"]\')'
    expect(await driver().executeScript(retrying), 'the retry ended before the reader scrolled').toBe(true)
    // The retry ends: the reply streams below the reader.
    const gap = await fromBottom()
    await driver().wait(async () => (await fromBottom()) > gap + 200, PATIENT, 'the reply never grew after the retry')
    // Frames drawn since the reply grew, in which a view that followed it would have moved.
    await painted(driver())
    expect(Math.abs((await scrollTop()) - top)).toBeLessThan(2)
    await korth.app.screenshot('retry-reader-stays')
    await serverCall(korth.server, 'POST', `/session/${id}/abort`)
    await waitIdle(korth.server, id)
  })

  describe('a long conversation', () => {
    let long: string
    let other: string
    let plain: string
    /** Short turns, then two long replies: the last turns' heights change most as the session opens. */
    let tall: string
    let first: { long: string; other: string }
    const firstTurn = async (id: string) =>
      ((await serverCall(korth.server, 'GET', `/session/${id}/message`)) as { info: { id: string; role: string } }[]).find(
        (m) => m.info.role === 'user',
      )!.info.id

    beforeAll(async () => {
      // Two sessions of six turns, far taller than the view; only the second is ever opened before
      // the table below opens the first.
      long = (await createSession(korth.server, 'Long conversation')).id
      other = (await createSession(korth.server, 'Long conversation, too')).id
      plain = (await createSession(korth.server, 'Opened plainly')).id
      await sendPrompt(korth.server, plain, 'A screenful #long:400')
      // A prompt sent while its session works is answered after it, and its reply then lies after the
      // next prompt, where its turn does not show it: each prompt waits for the reply before it.
      for (const text of ['Look around #tools', ...[0, 1, 2, 3, 4].map((i) => `Part ${i} #long:500`)]) {
        for (const id of [long, other]) await sendPrompt(korth.server, id, text)
        for (const id of [long, other]) await waitIdle(korth.server, id)
      }
      await waitIdle(korth.server, plain)
      tall = (await createSession(korth.server, 'Two long replies last')).id
      for (const text of [
        ...Array.from({ length: 10 }, (_, i) => `Short question ${i}`),
        'First long answer #long:1500',
        'Second long answer #long:1500',
      ]) {
        await sendPrompt(korth.server, tall, text)
        await waitIdle(korth.server, tall)
      }
      first = { long: await firstTurn(long), other: await firstTurn(other) }
    }, 240_000)

    it('glides to a far turn from the rail, and keeps a card opened there across the turn leaving the view', async () => {
      await openSession(driver(), other)
      await waitForScript(
        driver(),
        `return !!document.getElementById('message-${first.other}')`,
        'the long session never showed its first turn',
      )
      // Opened at its bottom, the session draws only its last turns: the first is an empty box.
      await withViewState(
        waitForScript(
          driver(),
          `return document.getElementById('message-${first.other}').dataset.drawn === 'false'`,
          'the first turn stayed drawn',
          PATIENT,
        ),
      )
      // How far the turn lies below the view's top at each step of the way is noted.
      await driver().executeScript(
        `window.__gaps = []; const s = document.querySelector('${SCROLLER}'); const t = document.getElementById('message-${first.other}')
         s.addEventListener('scroll', () => window.__gaps.push(Math.round(t.getBoundingClientRect().top - s.getBoundingClientRect().top)))`,
      )
      const jumpToFirst = async () => {
        await pointAtRail(korth.app)
        await clickAt(korth.app, '[data-slot="message-nav-tooltip-content"] [data-slot="message-nav-message-button"]', 0)
        await holds(atTop(first.other), 'the first turn did not come to the top')
        sendX(korth.app, 'mousemove', '900', '500')
      }
      await jumpToFirst()
      // A smooth scroll: the turn comes down through the view, where a jump puts it at the top at once.
      const gaps = await driver().executeScript<number[]>('return window.__gaps')
      expect(new Set(gaps.filter((gap) => Math.abs(gap) > 4)).size).toBeGreaterThanOrEqual(2)
      await painted(driver())
      await korth.app.screenshot('rail-glide-far')

      // The reader opens the first turn's steps and its list card.
      await withViewState(clickAt(korth.app, `#message-${first.other} [data-slot="session-turn-collapsible-trigger-content"]`))
      const listCard = `#message-${first.other} [data-component="tool-trigger"][data-tool="list"]`
      await waitForScript(driver(), `return !!document.querySelector('${listCard}')`, 'no list card in the steps')
      await clickAt(korth.app, listCard)
      const listOpen = `return !!document.querySelector('${listCard}')?.closest('[data-component="collapsible"]').hasAttribute('data-expanded')`
      await waitForScript(driver(), listOpen, 'the list card did not open')
      // Far down with the wheel, until the first turn is dropped from the page.
      const middle = await scrollerMiddle()
      await driver().wait(
        async () => {
          await wheel(middle.x, middle.y, '5', 15)
          return driver().executeScript<boolean>(`return document.getElementById('message-${first.other}').dataset.drawn === 'false'`)
        },
        PATIENT,
        'the first turn stayed drawn',
      )
      await jumpToFirst()
      await waitForScript(driver(), listOpen, 'the list card came back closed')
      await painted(driver())
      await korth.app.screenshot('turn-card-kept-open')
    })

    it.each([
      ['cold, after a plain opening of another session', ['plain'], 'long'],
      ['revisited, from a session opened at a turn', [], 'other'],
      ['revisited, after a plain opening', ['long'], 'other'],
      // The page stays mounted on the new-session view, with what the plain opening left behind.
      ['from the new-session view, after a plain opening', ['plain', 'new session'], 'long'],
      ['from the new-session view it was opened from', ['new session'], 'other'],
    ] as const)('opens a session at the turn its address names: %s', async (_, before, target) => {
      const ids = { long: () => long, other: () => other, plain: () => plain }
      for (const step of before) {
        if (step === 'new session') {
          await clickAt(korth.app, '[data-slot="session-header-new"]')
          await waitForScript(driver(), 'return !!document.querySelector(\'[data-component="new-session-view"]\')', 'no new-session view')
        } else {
          await openSession(driver(), ids[step]())
          await waitForScript(driver(), AT_BOTTOM, 'the plain opening is not at the bottom')
        }
      }
      // The opening's own requests count among what the view must hold through.
      await watchSessionRequests(driver())
      await openSession(driver(), `${ids[target]()}#message-${first[target]}`)
      await holds(atTop(first[target]), `the session did not open at its first turn`)
      await painted(driver())
      await korth.app.screenshot(`open-at-turn-${target}-${before.join('-').replaceAll(' ', '-') || 'hash'}`)
    })

    it('opens a session whose last replies are long at its bottom, as the first session after start', async () => {
      const response = `${LAST_TURN} [data-slot="session-turn-markdown"]`
      // The page started again on the new-session view, as the app starts, knows nothing of the session:
      // its turns are drawn and measured, and the last replies' Markdown comes, only once it opens.
      // Which of these lands in the same frame varies: the opening is made a few times.
      for (let attempt = 0; attempt < 4; attempt++) {
        await driver().executeScript(`history.pushState({}, '', '/session'); window.__before = true; location.reload()`)
        await waitForScript(
          driver(),
          'return !window.__before && !!document.querySelector(\'[data-component="new-session-view"]\')',
          'the page did not start again',
          60_000,
        )
        await watchSessionRequests(driver())
        await openSession(driver(), tall)
        await withViewState(
          holds(
            `const s = document.querySelector('${SCROLLER}'), r = document.querySelector('${response}')
             if (!s || !r?.firstChild || s.scrollHeight - s.clientHeight - s.scrollTop >= 4) return false
             const view = s.getBoundingClientRect(), box = r.getBoundingClientRect()
             return box.bottom > view.top && box.top < view.bottom`,
            `opening ${attempt + 1}: the session is not at its bottom with the last response in view`,
          ),
        )
      }
      await painted(driver())
      await korth.app.screenshot('open-at-bottom-long-replies')
    })

    it('draws a session the page already holds before asking the server for it again', async () => {
      for (const id of [long, plain]) {
        await openSession(driver(), id)
        await waitForScript(driver(), AT_BOTTOM, 'the plain opening is not at the bottom')
      }
      // Frames are counted from the click that opens the session to its first request to the host.
      await driver().executeScript(
        `const [id] = arguments
         const core = window.__WEFT__.core, invoke = core.invoke
         window.__asked = undefined
         let frames = 0
         const count = () => { frames++; if (window.__asked === undefined) requestAnimationFrame(count) }
         core.invoke = function (command, args) {
           if (window.__asked === undefined && command === 'plugin:http|fetch' && String(args?.clientConfig?.url).includes('/session/' + id)) {
             window.__asked = frames
             core.invoke = invoke
           }
           return invoke.call(this, command, args)
         }
         const link = document.createElement('a'); link.href = '/session/' + id; link.style.display = 'none'
         document.body.append(link); link.click(); link.remove()
         requestAnimationFrame(count)`,
        long,
      )
      const frames = await waitForScript<number>(
        driver(),
        'return window.__asked !== undefined && window.__asked + 1',
        'the session was never asked for again',
        PATIENT,
      )
      expect(frames - 1, 'frames drawn before the request').toBeGreaterThanOrEqual(2)
      await waitForScript(driver(), AT_BOTTOM, 'the session did not open at its bottom')
      await painted(driver())
      await korth.app.screenshot('held-session-drawn-first')
    })

    it('scrolls the conversation for a wheel turned beside the composer', async () => {
      await openSession(driver(), long)
      await waitForScript(driver(), AT_BOTTOM, 'the session did not open at its bottom')
      const point = await driver().executeScript<{ x: number; y: number; inScroller: boolean }>(
        `const composer = document.querySelector('[data-slot="session-page-composer"] > *').getBoundingClientRect()
         const column = document.querySelector('[data-slot="session-page-column"]').getBoundingClientRect()
         const x = (column.left + composer.left) / 2, y = composer.top + composer.height / 2
         return { x, y, inScroller: !!document.elementFromPoint(x, y)?.closest('${SCROLLER}') }`,
      )
      expect(point.inScroller).toBe(false)
      const before = await scrollTop()
      await wheel(point.x, point.y, '4', 3)
      await driver().wait(async () => (await scrollTop()) < before - 50, PATIENT, 'the wheel beside the composer scrolled nothing')
      await painted(driver())
      await korth.app.screenshot('wheel-beside-composer')
    })
  })
})
