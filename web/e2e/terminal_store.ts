// The terminal tabs as the page last persisted them, saved screens included, read from the app's
// store files: what a terminal pane saves when it is removed is checked there.
import { readdirSync, readFileSync } from 'node:fs'
import path from 'node:path'
import type { WebDriver } from 'selenium-webdriver'
import { PATIENT } from './harness'

export interface StoredTerminal {
  id: string
  title: string
  buffer?: string
}

/**
 * The tabs of the session's terminal store, else those of the page without a session: the store is
 * chosen when the session route is entered, so a session opened from the start page keeps that one.
 */
export function storedTerminals(dataDir: string, sessionID?: string): StoredTerminal[] {
  for (const name of readdirSync(dataDir).filter((n) => n.startsWith('quenra.workspace.'))) {
    let data: Record<string, unknown>
    try {
      data = JSON.parse(readFileSync(path.join(dataDir, name), 'utf8'))
    } catch {
      continue // being written
    }
    const value = (sessionID ? data[`session:${sessionID}:terminal`] : undefined) ?? data['workspace:terminal']
    if (value === undefined) continue
    return ((typeof value === 'string' ? JSON.parse(value) : value) as { all?: StoredTerminal[] }).all ?? []
  }
  return []
}

/** Waits until the chosen tab's saved screen matches, and answers it; says what it last saw when it never does. */
export async function savedScreen(
  driver: WebDriver,
  tab: () => StoredTerminal | undefined,
  matches: (buffer: string) => boolean,
  what: string,
): Promise<string> {
  let buffer = ''
  await driver
    .wait(async () => matches((buffer = tab()?.buffer ?? '')), PATIENT)
    .catch(() => {
      throw new Error(`${what}; the saved screen was ${JSON.stringify(buffer.slice(-2000))}`)
    })
  return buffer
}
