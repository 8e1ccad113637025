// Waiting on a terminal pane's own progress instead of on time: its socket opening, and the shell
// having run what was typed (a command ends by making a file the test waits for).
import { existsSync } from 'node:fs'
import type { WebDriver } from 'selenium-webdriver'
import { PATIENT } from './harness'

/** A terminal as the server lists it (GET /pty): a pane reports its size once its socket is open. */
export interface Pty {
  id: string
  size: { cols: number; rows: number }
}

/** Counts the terminal sockets the page opens from now on, so a test can wait for a pane to be connected. */
export async function watchSockets(driver: WebDriver): Promise<void> {
  await driver.executeScript(`
    if (window.__terminalOpens !== undefined) return
    window.__terminalOpens = 0
    const Native = window.WebSocket
    window.WebSocket = class extends Native {
      constructor(...args) {
        super(...args)
        this.addEventListener('open', () => (window.__terminalOpens += 1))
      }
    }`)
}

export const socketOpens = (driver: WebDriver) => driver.executeScript<number>('return window.__terminalOpens')

/** Until the page has opened more terminal sockets than `opens`. */
export async function connectedAfter(driver: WebDriver, opens: number, what: string): Promise<void> {
  await driver.wait(async () => (await socketOpens(driver)) > opens, PATIENT, what)
}

/** Until the shell has made `file`, as the last of the commands typed before it. */
export async function shellDid(driver: WebDriver, file: string, what: string): Promise<void> {
  await driver.wait(async () => existsSync(file), PATIENT, what)
}
