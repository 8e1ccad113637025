// A profile that is already signed in: the account and web-site stand-ins on the addresses a plain
// build points at, and an `auth.dat` holding a token pair they issued. No secret service runs for
// the app, so the pair is stored as the app keeps it without one (a file only its owner reads).
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { startAccountServer } from '../../standin/maker-services/src/account/account_server'
import { startSiteServer } from '../../standin/maker-services/src/site/site_server'
import { freePort } from './harness'

const ACCOUNT_PORT = 47301
const SITE_PORT = 47302
const IDENTIFIER = 'io.kor.desktop'

export interface SignedInProfile {
  /** Environment for launchApp: the profile's folders and the server's port. */
  env: Record<string, string>
  /** The local agent server's address, for requests the test makes itself. */
  serverUrl: string
  close(): Promise<void>
}

/** The stand-ins listen on fixed ports; another test run on the machine may hold them a while. */
async function whenFree<T>(start: () => Promise<T>, timeoutMs = 180_000): Promise<T> {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    try {
      return await start()
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== 'EADDRINUSE' || Date.now() > deadline) throw error
      await new Promise((resolve) => setTimeout(resolve, 1000))
    }
  }
}

export async function signedInProfile(prefix: string): Promise<SignedInProfile> {
  const account = await whenFree(() => startAccountServer({ port: ACCOUNT_PORT, user: { id: 'e2e-user', email: 'e2e@example.com' } }))
  const site = await whenFree(() => startSiteServer({ port: SITE_PORT }))
  const home = mkdtempSync(path.join(os.tmpdir(), prefix))
  const data = path.join(home, 'data')
  const appData = path.join(data, IDENTIFIER)
  mkdirSync(appData, { recursive: true, mode: 0o700 })
  const pair = { access: await account.signAccess({ type: 'user', properties: { id: 'e2e-user', email: 'e2e@example.com' } }), refresh: account.issueRefresh() }
  const file = path.join(appData, 'auth.dat')
  writeFileSync(file, JSON.stringify({ zelvo_auth_tokens: JSON.stringify(pair) }))
  chmodSync(file, 0o600)
  const port = await freePort()
  return {
    env: {
      ZELVO_PORT: String(port),
      XDG_DATA_HOME: data,
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      // No session bus: the app finds no secret service and keeps the pair as written.
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(home, 'no-bus')}`,
    },
    serverUrl: `http://127.0.0.1:${port}`,
    async close() {
      await account.close()
      await site.close()
      rmSync(home, { recursive: true, force: true })
    },
  }
}
