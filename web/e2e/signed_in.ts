// A Korth that starts signed in: the account and web-site stand-ins on the addresses a plain build
// points at, and a profile whose auth.dat already holds a token pair the account stand-in issued.
// Without a secret service on the session bus the app keeps that pair in the clear, as written.
import { chmodSync, mkdirSync, rmSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { startAccountServer, type AccountServer } from '../../standin/maker-services/src/account/account_server'
import { STAND_IN_PORTS } from '../../standin/maker-services/src/ports'
import { startSiteServer, type SiteServer } from '../../standin/maker-services/src/site/site_server'
import { type AppSession, freePort, lastingFolders, launchApp, PATIENT } from './harness'

/** The addresses a plain build points the sign-in and the release notes at (shell/maker_urls.ts). */
export const ACCOUNT_PORT = STAND_IN_PORTS.account
export const SITE_PORT = STAND_IN_PORTS.site
const IDENTIFIER = 'io.kor.desktop'

export interface SignedInKorth {
  app: AppSession
  account: AccountServer
  /** The zelvo-cli port, and the folder it works in. */
  server: { url: string; directory: string }
  /** The app's data folder: its store files and the server's database. */
  dataDir: string
  /** Closes the app and starts it again on the same profile (the window's new session is `app`). */
  relaunch(): Promise<AppSession>
  /** Stops the app and the stand-ins and removes the profile. */
  close(): Promise<void>
}

/** The stand-ins listen on fixed ports, which another test run on the same machine may hold a while. */
export async function whenFree<T>(start: () => Promise<T>, timeoutMs = 180_000): Promise<T> {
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

export async function launchSignedIn(options: { env?: Record<string, string | undefined>; cwd?: string } = {}): Promise<SignedInKorth> {
  const account = await whenFree(() => startAccountServer({ port: ACCOUNT_PORT, user: { id: 'e2e-user', email: 'e2e@example.com' } }))
  let site: SiteServer | undefined
  const { home, xdg } = lastingFolders('korth-signed-in-')
  let app: AppSession | undefined
  const close = async () => {
    await app?.close()
    await site?.close()
    await account.close()
    rmSync(home, { recursive: true, force: true })
  }
  try {
    site = await whenFree(() => startSiteServer({ port: SITE_PORT }))
    const pair = {
      access: await account.signAccess({ type: 'user', properties: { id: 'e2e-user', email: 'e2e@example.com' } }),
      refresh: account.issueRefresh(),
    }
    const appData = path.join(xdg.XDG_DATA_HOME, IDENTIFIER)
    mkdirSync(appData, { recursive: true, mode: 0o700 })
    const authFile = path.join(appData, 'auth.dat')
    writeFileSync(authFile, JSON.stringify({ zelvo_auth_tokens: JSON.stringify(pair) }))
    chmodSync(authFile, 0o600)
    // A server the caller started on its own port is adopted by the app, as an already running one is.
    const port = Number(options.env?.ZELVO_PORT) || (await freePort())
    const launch = async () => {
      app = await launchApp({ env: { ...xdg, ZELVO_PORT: String(port), DBUS_SESSION_BUS_ADDRESS: '', ...options.env }, cwd: options.cwd })
      const { driver } = app
      await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
      await driver
        .wait(
          () => driver.executeScript<boolean>('return !!document.querySelector(\'[data-component="app-frame"]\')'),
          45_000,
          'the signed-in app frame never showed',
        )
        .catch(async (error: Error) => {
          // What the window showed instead: the sign-in screen, an error page, or a page still loading.
          const shown = await driver
            .executeScript<string>(
              `return location.href + ' (' + document.readyState + '): ' + (document.body?.innerText ?? '').slice(0, 300)`,
            )
            .catch((unread: Error) => `unreadable: ${unread.message}`)
          throw new Error(`${error.message}; the window showed ${shown}`)
        })
      return app
    }
    await launch()
    const url = `http://127.0.0.1:${port}`
    const directory = ((await (await fetch(`${url}/path`)).json()) as { directory: string }).directory
    const korth: SignedInKorth = {
      app: app!,
      account,
      server: { url, directory },
      dataDir: appData,
      async relaunch() {
        await app?.close()
        app = undefined
        korth.app = await launch()
        return korth.app
      },
      close,
    }
    return korth
  } catch (error) {
    await close()
    throw error
  }
}

/** Creates a session on the server in its own folder, as the sidebar lists them. */
export async function createSession(server: SignedInKorth['server'], title: string): Promise<{ id: string }> {
  const response = await fetch(`${server.url}/session`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'x-quenra-directory': server.directory },
    body: JSON.stringify({ title }),
  })
  if (!response.ok) throw new Error(`creating a session failed: ${response.status}`)
  return (await response.json()) as { id: string }
}
