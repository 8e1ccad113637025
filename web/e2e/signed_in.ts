// A profile that is already signed in: tokens from the account stand-in written where the app keeps
// them, in the clear, as an app without a desktop secret service does. The app verifies them at start
// like any stored sign-in.
import { mkdirSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import type { AccountServer } from '../../standin/maker-services/src/account/account_server'
import { lastingFolders } from './harness'

const identifier = 'io.kor.desktop'

export async function signedInProfile(account: AccountServer, prefix: string) {
  const { home, xdg } = lastingFolders(prefix)
  const appData = path.join(xdg.XDG_DATA_HOME, identifier)
  mkdirSync(appData, { recursive: true, mode: 0o700 })
  const pair = { access: await account.signAccess({ type: 'user', properties: { id: 'e2e-user', email: 'e2e@example.com' } }), refresh: account.issueRefresh() }
  writeFileSync(path.join(appData, 'auth.dat'), JSON.stringify({ zelvo_auth_tokens: JSON.stringify(pair) }), { mode: 0o600 })
  return {
    home,
    /** The launch environment: these folders, and no session bus, so no keyring is asked. */
    env: { ...xdg, DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(home, 'no-session-bus')}` },
  }
}
