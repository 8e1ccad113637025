// Driving the session page against the zelvo-cli stand-in: prompts go to the server as the composer
// sends them (the page follows the reply on the event stream), and the user's clicks, typing and
// wheel turns are real X input on the window.
import type { WebDriver } from 'selenium-webdriver'
import { type AppSession, PATIENT, sendX } from './harness'
import type { SignedInKorth } from './signed_in'

type Server = SignedInKorth['server']

let counter = 0

/** Sends a prompt the way the composer does, with ids of the page's own format. */
export async function sendPrompt(server: Server, sessionID: string, text: string): Promise<{ messageID: string }> {
  counter += 1
  const stamp = (Date.now() * 0x1000 + counter).toString(16).padStart(12, '0').slice(-12)
  const messageID = `msg_${stamp}E2eTimeline0${String(counter).padStart(2, '0')}`
  const partID = `prt_${stamp}E2eTimeline0${String(counter).padStart(2, '0')}`
  const response = await fetch(`${server.url}/session/${sessionID}/message`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'x-quenra-directory': server.directory },
    body: JSON.stringify({
      messageID,
      agent: 'build',
      model: { providerID: 'zelvo', modelID: 'scripted' },
      parts: [{ id: partID, type: 'text', text }],
    }),
  })
  if (!response.ok) throw new Error(`the prompt was refused: ${response.status} ${await response.text()}`)
  return { messageID }
}

const SERVER_ANSWER_MS = 60_000

export async function serverCall(server: Server, method: string, path: string, body?: unknown): Promise<unknown> {
  // The server answers any call in well under a second; one it holds fails here, named, instead of
  // holding the test until its own time runs out.
  const response = await fetch(`${server.url}${path}`, {
    method,
    headers: { 'content-type': 'application/json', 'x-quenra-directory': server.directory },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(SERVER_ANSWER_MS),
  }).catch((error: Error) => {
    throw error.name === 'TimeoutError' ? new Error(`${method} ${path} got no answer in ${SERVER_ANSWER_MS / 1000} s`) : error
  })
  if (!response.ok) throw new Error(`${method} ${path} failed: ${response.status} ${await response.text()}`)
  return response.json()
}

/**
 * Until the reply to the session's newest prompt is complete and the server no longer counts the
 * session as working. The status alone is not enough: right after a prompt, its run may not have
 * started yet, and the session still looks idle.
 */
export async function waitIdle(server: Server, sessionID: string, timeoutMs = 60_000): Promise<void> {
  const deadline = Date.now() + timeoutMs
  while (Date.now() < deadline) {
    const status = (await serverCall(server, 'GET', '/session/status')) as Record<string, unknown>
    if (!status[sessionID] && (await newestReplyComplete(server, sessionID))) return
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
  throw new Error(`session ${sessionID} never went idle`)
}

type MessageInfo = { id: string; role: string; parentID?: string; time?: { completed?: number } }

/** Whether the newest prompt has a finished reply; a session without prompts has nothing to wait for. */
async function newestReplyComplete(server: Server, sessionID: string): Promise<boolean> {
  const messages = (await serverCall(server, 'GET', `/session/${sessionID}/message`)) as { info: MessageInfo }[]
  const prompt = messages.filter((m) => m.info.role === 'user').at(-1)
  if (!prompt) return true
  return messages.some((m) => m.info.role === 'assistant' && m.info.parentID === prompt.info.id && !!m.info.time?.completed)
}

/** Follows an in-app link to the session, as the sidebar's rows do. */
export async function openSession(driver: WebDriver, id: string): Promise<void> {
  await driver.executeScript(
    `const link = document.createElement('a'); link.href = '/session/' + arguments[0]; link.style.display = 'none'
     document.body.append(link); link.click(); link.remove()`,
    id,
  )
  await driver.wait(async () => (await driver.getCurrentUrl()).includes(`/session/${id}`), PATIENT, `the page did not open session ${id}`)
  // The address changes before the page has drawn the session: tests go on from its header.
  await driver.wait(
    async () => driver.executeScript<boolean>(`return !!document.querySelector('[data-component="session-header"]')`),
    PATIENT,
    `the page never drew session ${id}`,
  )
}

export async function waitForScript<T>(
  driver: WebDriver,
  script: string,
  what: string,
  timeoutMs = PATIENT,
  ...args: unknown[]
): Promise<T> {
  let last: T | undefined
  await driver.wait(
    async () => {
      try {
        last = await driver.executeScript<T>(script, ...args)
      } catch (error) {
        // A script that meets the page while it loads (after a restart, say) can come back with no
        // result the driver can read: that is "not yet", not a failure of what the test checks.
        if (error instanceof Error && error.message.includes('Could not parse script result')) return false
        throw error
      }
      return !!last
    },
    timeoutMs,
    what,
  )
  return last as T
}

type Rect = { x: number; y: number; width: number; height: number }

/**
 * The element's box once it is in view and nothing lies over its middle (a sticky header could):
 * centred first, then nudged until a hit test at its middle finds the element itself.
 */
export async function rectOf(driver: WebDriver, css: string, index = 0): Promise<Rect | null> {
  for (let attempt = 0; attempt < 6; attempt++) {
    const found = await driver.executeScript<(Rect & { hit: boolean }) | null>(
      `const el = document.querySelectorAll(arguments[0])[arguments[1]]; if (!el) return null
       if (arguments[2] === 0) el.scrollIntoView({ block: 'center' })
       const r = el.getBoundingClientRect()
       const at = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)
       const hit = !!at && (el === at || el.contains(at))
       if (!hit) el.closest('[data-slot="session-scroller"]')?.scrollBy(0, -80)
       return { x: r.x, y: r.y, width: r.width, height: r.height, hit }`,
      css,
      index,
      attempt,
    )
    if (!found) return null
    if (found.hit) return { x: found.x, y: found.y, width: found.width, height: found.height }
    // What the nudge moves (a sticky header, rows drawn on scrolling) takes its place in a frame.
    await painted(driver)
  }
  throw new Error(`${css} [${index}] stays covered`)
}

/** The element's box as `rectOf` finds it, once the element is there. */
export async function drawnRectOf(driver: WebDriver, css: string, index = 0): Promise<Rect> {
  // What the click before opens (or a turn drawn again) is built a moment after it, later still on a
  // busy machine.
  await waitForScript(
    driver,
    'return !!document.querySelectorAll(arguments[0])[arguments[1]]',
    `nothing at ${css} [${index}]`,
    PATIENT,
    css,
    index,
  )
  const rect = await rectOf(driver, css, index)
  if (!rect) throw new Error(`nothing at ${css} [${index}]: it went as it was aimed at`)
  return rect
}

/** A real mouse click in the middle of the element, once the page has had it and settled. */
export async function clickAt(app: AppSession, css: string, index = 0): Promise<void> {
  const rect = await drawnRectOf(app.driver, css, index)
  await clickPoint(app, Math.round(rect.x + rect.width / 2), Math.round(rect.y + rect.height / 2))
  // What the click opens or closes moves the rest of the page: let it settle before the next look.
  await painted(app.driver)
}

/**
 * A real mouse click at a point of the window, done once the page has had its release (or a new page
 * has replaced the one clicked): the X server takes the click at once, the page gets it later, and a
 * look at the page before then would see it unclicked.
 */
export async function clickPoint(app: AppSession, x: number, y: number): Promise<void> {
  await app.driver.executeScript(
    `window.__e2eReleased = false
     addEventListener('pointerup', () => (window.__e2eReleased = true), { capture: true, once: true })`,
  )
  sendX(app, 'mousemove', String(x), String(y), 'click', '1')
  await waitForScript(app.driver, 'return window.__e2eReleased !== false', `the click at ${x},${y} never reached the page`, PATIENT)
}

/** Moves the real pointer to a point of the window (not where it is already), done once the page has had the move. */
export async function movePointer(app: AppSession, x: number, y: number): Promise<void> {
  await app.driver.executeScript(
    `if (window.__e2ePointerWatched) return
     window.__e2ePointerWatched = true
     addEventListener('pointermove', (event) => (window.__e2ePointer = [event.clientX, event.clientY]), true)`,
  )
  sendX(app, 'mousemove', String(x), String(y))
  await waitForScript(
    app.driver,
    'const at = window.__e2ePointer; return !!at && at[0] === arguments[0] && at[1] === arguments[1]',
    `the pointer's move to ${x},${y} never reached the page`,
    PATIENT,
    x,
    y,
  )
}

/**
 * Records the keys the page is handed from now on, after its own handlers had them: whether each was
 * taken (its default prevented). Modifiers pressed alone are left out. Read them with `keysHandled`.
 */
export async function watchKeys(driver: WebDriver): Promise<void> {
  await driver.executeScript(
    `window.__e2eKeys = []
     if (window.__e2eKeysWatched) return
     window.__e2eKeysWatched = true
     // On the window, bubbling: the page's own listeners, the document's included, have run by then.
     addEventListener('keydown', (event) => {
       if (['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) return
       window.__e2eKeys.push({ key: event.key, ctrl: event.ctrlKey, taken: event.defaultPrevented })
     })`,
  )
}

export type HandledKey = { key: string; ctrl: boolean; taken: boolean }

/** The keys handed to the page since `watchKeys`, once it has had `count` of them. */
export function keysHandled(driver: WebDriver, count: number): Promise<HandledKey[]> {
  return waitForScript<HandledKey[]>(
    driver,
    'return window.__e2eKeys.length >= arguments[0] && window.__e2eKeys',
    `the page was never handed ${count} keys`,
    PATIENT,
    count,
  )
}

export const LAST_TURN = '[data-slot="session-turn-wrapper"][data-last="true"]'

/**
 * Opens the steps of the last turn once it has finished, with a real click on its trigger. A turn's
 * end closes its steps again, so they are opened only after it, and only when they are closed.
 */
export async function openLastTurnSteps(app: AppSession, timeoutMs = PATIENT): Promise<void> {
  const trigger = `${LAST_TURN} [data-slot="session-turn-collapsible-trigger-content"]`
  await waitForScript(
    app.driver,
    `return !!document.querySelector('${trigger}') && !document.querySelector('${LAST_TURN} [data-component="spinner"]')`,
    'the page never showed the finished turn',
    timeoutMs,
  )
  const isOpen = `return !!document.querySelector('${LAST_TURN} [data-slot="session-turn-collapsible-content-inner"]')`
  await clickToOpen(app, trigger, isOpen, "the finished turn's steps", timeoutMs)
}

/** The first element (in document order) whose text is exactly this, as a CSS index among matches of `css`. */
export async function indexOfText(driver: WebDriver, css: string, text: string): Promise<number> {
  return driver.executeScript<number>(
    'return [...document.querySelectorAll(arguments[0])].findIndex((el) => el.textContent.trim() === arguments[1])',
    css,
    text,
  )
}

/**
 * Until what the page just changed is on the screen: the animations that end have ended (a sheet slid
 * in, a list grown into place) and the window has drawn frames since. Endless ones (a spinner) and
 * those that follow scrolling never end, so they are not waited for; nor is an animation that a
 * finished one starts, past a few rounds.
 */
export async function painted(driver: WebDriver): Promise<void> {
  const failed = await driver.executeAsyncScript<string | null>(
    `const done = arguments[arguments.length - 1]
     const frame = () => new Promise((resolve) => requestAnimationFrame(resolve))
     const ending = () =>
       document.getAnimations().filter((a) => a.playState === 'running' && a.timeline === document.timeline &&
         Number.isFinite(a.effect?.getComputedTiming().endTime))
     ;(async () => {
       for (let round = 0; round < 10; round++) {
         const running = ending()
         if (running.length === 0) break
         await Promise.allSettled(running.map((a) => a.finished))
       }
       // The frame that draws the last change, and the next: by then it has reached the window.
       await frame()
       await frame()
       await frame()
     })().then(() => done(null), (error) => done(String(error)))`,
  )
  if (failed !== null) throw new Error(`the page never came to rest: ${failed}`)
}

/**
 * Opens a collapsible card by its trigger with the real pointer, unless it is open already (the page
 * keeps what a reader opened).
 */
export async function openCard(app: AppSession, trigger: string, timeoutMs = PATIENT): Promise<void> {
  const open = `return !!document.querySelector(${JSON.stringify(trigger)})?.closest('[data-component="collapsible"]')?.hasAttribute('data-expanded')`
  await clickToOpen(app, trigger, open, `the card of ${trigger}`, timeoutMs)
}

/**
 * The middle of the element once its box has stayed the same over three frames in a row with a hit
 * test there finding the element; null when it is gone, or still moves or lies covered after 60
 * frames.
 */
const RESTING_AIM = `const [css] = arguments, done = arguments[arguments.length - 1]
  let last, still = 0, frames = 60
  const look = () => {
    const el = document.querySelector(css)
    if (!el) return done(null)
    const r = el.getBoundingClientRect()
    // Where the pointer goes: whole pixels.
    const x = Math.round(r.x + r.width / 2), y = Math.round(r.y + r.height / 2)
    const at = document.elementFromPoint(x, y)
    const same = !!last && last.x === r.x && last.y === r.y && last.width === r.width && last.height === r.height
    still = same && !!at && el.contains(at) ? still + 1 : 0
    last = r
    if (still >= 3) return done({ x, y })
    if (--frames === 0) return done(null)
    requestAnimationFrame(look)
  }
  requestAnimationFrame(look)`

/**
 * Until a hit test at the aim finds the element, then records the page's next clicks: whether each
 * landed in the element the selector finds at that moment. False when the hit test misses.
 */
const ARM_AT_AIM = `const [css, x, y] = arguments
  const el = document.querySelector(css), at = document.elementFromPoint(x, y)
  if (!el || !at || !el.contains(at)) return false
  window.__aimedClicks?.stop()
  const clicks = []
  const take = (event) => clicks.push(!!document.querySelector(css)?.contains(event.target))
  document.addEventListener('click', take, true)
  window.__aimedClicks = { clicks, stop: () => document.removeEventListener('click', take, true) }
  return true`

/**
 * Makes `isOpen` (a script) true with one real click on the element `trigger` selects, unless it is
 * true already (a card opened, a sidebar expanded). The click is aimed once the element rests where a hit test finds it; it is sent again
 * only when the page recorded it landing elsewhere (the page moved between the aim and the click),
 * never after a click the element took: a trigger that ignores a click, or toggles twice, fails here.
 */
export async function clickToOpen(app: AppSession, trigger: string, isOpen: string, what: string, timeoutMs: number): Promise<void> {
  const { driver } = app
  const deadline = Date.now() + timeoutMs
  const left = () => Math.max(deadline - Date.now(), 1)
  const missed: string[] = []
  while (!(await driver.executeScript<boolean>(isOpen))) {
    if (Date.now() >= deadline)
      throw new Error(`${what} did not open in ${timeoutMs} ms; clicks that landed elsewhere: ${missed.join(' ') || 'none'}`)
    // In view and uncovered first; then wait for it to stop moving (a card opening above it, a panel
    // opening beside the column).
    await drawnRectOf(driver, trigger)
    const aim = await driver.executeAsyncScript<{ x: number; y: number } | null>(RESTING_AIM, trigger)
    if (!aim || !(await driver.executeScript<boolean>(ARM_AT_AIM, trigger, aim.x, aim.y))) continue
    const [x, y] = [String(aim.x), String(aim.y)]
    sendX(app, 'mousemove', x, y, 'click', '1')
    const landed = await waitForScript<boolean[]>(
      driver,
      'const c = window.__aimedClicks?.clicks; return c?.length ? c : null',
      `the click on ${what} at ${x},${y} never reached the page`,
      left(),
    )
    await driver.executeScript('window.__aimedClicks?.stop()')
    if (!landed[0]) {
      missed.push(`${x},${y}`)
      continue
    }
    await driver
      .wait(() => driver.executeScript<boolean>(isOpen), left())
      .catch(() => {
        throw new Error(`${what} did not open after a click that it took at ${x},${y}`)
      })
    return
  }
}

/** Points the real pointer at the compact rail's ticks until their titles show. */
export async function pointAtRail(app: AppSession): Promise<void> {
  const list = '[data-slot="session-message-rail-compact"] [data-component="message-nav"]'
  // The rail builds its ticks once their place has been laid out.
  await waitForScript(app.driver, `return !!document.querySelector('${list}')`, 'the rail showed no ticks')
  const ticks = (await rectOf(app.driver, list))!
  sendX(app, 'mousemove', String(Math.round(ticks.x + 6)), String(Math.round(ticks.y + 6)))
  await waitForScript(
    app.driver,
    `return document.querySelectorAll('[data-slot="message-nav-tooltip-content"] [data-slot="message-nav-message-button"]').length`,
    'pointing at the ticks did not open the titles',
  )
}

/**
 * Real wheel turns at a point of the window (button 4 turns up, 5 down), done once the page has been
 * handed every one of them: the X server takes them at once, the page gets them later, and the engine
 * merges turns that queue up into one event that carries their sum (120 a turn in `wheelDeltaY`).
 */
export async function turnWheel(app: AppSession, x: number, y: number, button: '4' | '5', turns: number): Promise<void> {
  await app.driver.executeScript(
    `window.__e2eWheel = []
     if (window.__e2eWheelWatched) return
     window.__e2eWheelWatched = true
     // The page's own events (a wheel beside the column handed on to the conversation) are no turns.
     addEventListener('wheel', (event) => event.isTrusted && window.__e2eWheel.push(event.wheelDeltaY), { capture: true, passive: true })`,
  )
  sendX(app, 'mousemove', String(Math.round(x)), String(Math.round(y)), 'click', '--repeat', String(turns), '--delay', '30', button)
  const handed = 'return window.__e2eWheel.reduce((sum, delta) => sum + Math.abs(delta), 0) / 120 >= arguments[0]'
  await waitForScript(app.driver, handed, `the page was never handed ${turns} wheel turns`, PATIENT, turns).catch(async (error: Error) => {
    const deltas = await app.driver.executeScript<number[]>('return window.__e2eWheel')
    throw new Error(`${error.message} (the wheel events it had: ${JSON.stringify(deltas)})`)
  })
}

/** Frames in a row over which a scroll position that stays the same counts as at rest. */
const RESTING_FRAMES = 10

/**
 * Until the element's scroll position has stayed the same over RESTING_FRAMES of the page's frames in
 * a row (the smooth scroll a wheel started has ended); the position it rests at. Counted in frames,
 * not time: a busy machine draws fewer of them, and the scroll moves at each one it draws.
 */
export async function scrollRests(driver: WebDriver, css: string, what: string): Promise<number> {
  return driver
    .executeAsyncScript<number>(
      `const [css, resting] = arguments, done = arguments[arguments.length - 1]
       let last, still = 0
       const look = () => {
         const top = document.querySelector(css)?.scrollTop
         still = top !== undefined && top === last ? still + 1 : 0
         last = top
         if (still >= resting) return done(top)
         requestAnimationFrame(look)
       }
       requestAnimationFrame(look)`,
      css,
      RESTING_FRAMES,
    )
    .catch((error: Error) => {
      throw new Error(`${what}: the scroll of ${css} never came to rest (${error.message})`)
    })
}

/**
 * From now on (once per page load), the page's requests to the agent server about a session that are
 * not answered yet, whole bodies read, in `window.__e2eSessionRequests` (a set): what could still
 * change a session's view after it opened.
 */
export async function watchSessionRequests(driver: WebDriver): Promise<void> {
  await driver.executeScript(
    `if (window.__e2eSessionRequests) return
     const pending = (window.__e2eSessionRequests = new Set())
     const core = window.__WEFT__.core, invoke = core.invoke
     const settled = (answer, then) => answer.then(then, () => then(null))
     core.invoke = function (command, args) {
       const answer = invoke.call(this, command, args)
       const rid = args?.rid
       if (command === 'plugin:http|fetch' && String(args?.clientConfig?.url).includes('/session/')) {
         const asking = {}
         pending.add(asking)
         settled(answer, (id) => (pending.delete(asking), id !== null && pending.add(id)))
       } else if (pending.has(rid) && command === 'plugin:http|fetch_send') {
         // A head without a body is the whole answer.
         settled(answer, (head) => (!head || [101, 103, 204, 205, 304].includes(head.status)) && pending.delete(rid))
       } else if (pending.has(rid) && command === 'plugin:http|fetch_read_body') {
         settled(answer, (chunk) => (!chunk || chunk.end) && pending.delete(rid))
       } else if (command === 'plugin:http|fetch_cancel') pending.delete(rid)
       return answer
     }`,
  )
}
