// A profile that is already signed in, for tests that start behind the sign-in: the account and
// web-site stand-ins on the ports a plain build points at, and a token pair they issued stored in
// the profile's auth.dat (in the clear; the page reads such a value as it is).
import { chmodSync, mkdirSync, rmSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { startAccountServer, type AccountServer } from '../../standin/maker-services/src/account/account_server'
import { startSiteServer, type SiteServer } from '../../standin/maker-services/src/site/site_server'
import { freePort, lastingFolders } from './harness'

// The addresses a plain build points the sign-in at (shell/maker_urls.ts).
const ACCOUNT_PORT = 47301
const SITE_PORT = 47302
const IDENTIFIER = 'io.kor.desktop'

export interface SignedInProfile {
  /** The launch environment: the profile's folders and the server port, the same for every launch. */
  env: Record<string, string>
  /** The app's data folder (store files, the server's database). */
  dataDir: string
  close(): Promise<void>
}

/** Another test file may hold the fixed ports for a moment; wait for them rather than fail. */
async function withPortRetry<T>(start: () => Promise<T>): Promise<T> {
  for (let attempt = 0; ; attempt++) {
    try {
      return await start()
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== 'EADDRINUSE' || attempt >= 60) throw error
      await new Promise((resolve) => setTimeout(resolve, 1000))
    }
  }
}

export async function signedInProfile(prefix: string): Promise<SignedInProfile> {
  const { home, xdg } = lastingFolders(prefix)
  const account: AccountServer = await withPortRetry(() => startAccountServer({ port: ACCOUNT_PORT, user: { id: 'e2e-user', email: 'e2e@example.com' } }))
  let site: SiteServer | undefined
  try {
    site = await withPortRetry(() => startSiteServer({ port: SITE_PORT }))
  } catch (error) {
    await account.close()
    throw error
  }
  const dataDir = path.join(xdg.XDG_DATA_HOME, IDENTIFIER)
  mkdirSync(dataDir, { recursive: true, mode: 0o700 })
  const pair = { access: await account.signAccess({ type: 'user', properties: { id: 'e2e-user', email: 'e2e@example.com' } }), refresh: account.issueRefresh() }
  const authFile = path.join(dataDir, 'auth.dat')
  writeFileSync(authFile, JSON.stringify({ zelvo_auth_tokens: JSON.stringify(pair) }))
  chmodSync(authFile, 0o600)
  return {
    env: { ...xdg, ZELVO_PORT: String(await freePort()) },
    dataDir,
    async close() {
      await account.close()
      await site?.close()
      rmSync(home, { recursive: true, force: true })
    },
  }
}
