// Memory of terminals opened and closed: in a signed-in Korth (the app's own renderer set-up), a
// terminal is opened in the session's terminal panel and closed again, N times.
// It reports the web process's PSS with one terminal open before the rounds, right after them and
// once the page has been left idle, and the growth per terminal. A closed terminal should give its
// memory back. The new-terminal button is clicked with real X input; the close button shows only
// under the pointer and is pressed from the page. Figures only: nothing here fails on a large result.
import path from 'node:path'
import { sendX } from '../../web/e2e/harness'
import { clickAt, openSession, waitForScript } from '../../web/e2e/session_driving'
import { createSession, launchSignedIn } from '../../web/e2e/signed_in'
import { loadavg, webPss, webProcesses } from '../realestate/processes'
import { sleep } from '../window_helpers.mjs'

const TABS = '[data-component="terminal-panel"] [data-slot="terminal-tab"]'
const PANE = '[data-component="terminal-panel"] [data-component="terminal"] canvas'

export async function run(count: number, idleSeconds: number): Promise<void> {
  const korth = await launchSignedIn({ env: { WEBKIT_DISABLE_DMABUF_RENDERER: '1' } })
  try {
    const driver = korth.app.driver
    const { id } = await createSession(korth.server, 'Terminals')
    await openSession(driver, id)
    await waitForScript(driver, `return !!document.querySelector('[data-component="session-header"]')`, 'the session never opened')
    sendX(korth.app, 'key', 'ctrl+grave')
    await waitForScript(driver, `return !!document.querySelector('${PANE}')`, 'the terminal panel never showed a terminal', 60_000)
    const processes = () => webProcesses(path.dirname(korth.dataDir))
    const before = await webPss(processes)
    const tabs = () => driver.executeScript<number>(`return document.querySelectorAll('${TABS}').length`)
    const started = performance.now()
    for (let round = 0; round < count; round++) {
      await clickAt(korth.app, '[data-component="terminal-panel"] [aria-label="New terminal"]')
      await driver.wait(async () => (await tabs()) === 2, 30_000, 'no second terminal')
      await waitForScript(driver, `return document.querySelectorAll('${PANE}').length === 1`, 'the new terminal never drew', 30_000)
      // The close button shows only under the pointer: pressed from the page, the tab closes as a click closes it.
      await driver.executeScript(`document.querySelectorAll('${TABS} [aria-label="Close terminal"]')[1].click()`)
      await driver.wait(async () => (await tabs()) === 1, 30_000, 'the terminal did not close')
    }
    const seconds = (performance.now() - started) / 1000
    const after = await webPss(processes)
    await sleep(idleSeconds * 1000)
    const idle = await webPss(processes)
    const row = (name: string, mib: number) => console.log(`${name.padEnd(44)} ${mib.toFixed(1).padStart(8)} MiB`)
    console.log(`${count} terminals opened and closed in ${seconds.toFixed(0)} s (load ${loadavg()})`)
    row('web process PSS, one terminal open', before.mib)
    row(`after ${count} opened and closed`, after.mib)
    row(`after ${idleSeconds} s idle`, idle.mib)
    row('growth, idle', idle.mib - before.mib)
    console.log(`${'growth per terminal, idle'.padEnd(44)} ${(((idle.mib - before.mib) * 1024) / count).toFixed(0).padStart(8)} KiB`)
  } finally {
    await korth.close()
  }
}
