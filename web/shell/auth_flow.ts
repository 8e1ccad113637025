// The sign-in flows over the account client and the `auth.dat` store, free of any rendering.
import { AccountServiceUnreachable, MissingTokens, type AccountClient, type TokenPair } from './account_client'

export const TOKENS_KEY = 'zelvo_auth_tokens'
export const PKCE_KEY = 'zelvo_pkce_challenge'
export const CLIENT_ID = 'zelvo'
export const REDIRECT_URI = 'zelvo://auth/callback'

export interface AuthStorage {
  getItem(key: string): Promise<string | null>
  setItem(key: string, value: string): Promise<void>
  removeItem(key: string): Promise<void>
  /** Writes pending changes now instead of after the write-behind window. */
  flush?(): Promise<void>
}

export interface AccountUser {
  id: string
  email?: string
}

/**
 * Why a sign-in ended signed out, where the user can do something about it: the account service
 * could not be reached (at start a stored pair is kept; after a callback nothing was stored, the
 * sign-in did not complete), or the callback belongs to an earlier press of sign-in than the one
 * whose challenge is stored.
 */
export type SignInProblem = 'unreachable' | 'stale-link'

export type SignIn = { signedIn: true; user: AccountUser; accessToken: string } | { signedIn: false; problem?: SignInProblem }

/** The browser could not be opened on the authorization page; the user can open `url` by hand. */
export class BrowserNotOpened extends Error {
  constructor(
    readonly url: string,
    cause: unknown,
  ) {
    super(`The sign-in page could not be opened in the browser: ${url}`, { cause })
    this.name = 'BrowserNotOpened'
  }
}

function parseJson<T>(text: string | null): T | undefined {
  if (text === null) return undefined
  try {
    return JSON.parse(text) as T
  } catch {
    return undefined
  }
}

function readPair(text: string | null): TokenPair | undefined {
  const pair = parseJson<Partial<TokenPair>>(text)
  return typeof pair?.access === 'string' && typeof pair.refresh === 'string' ? { access: pair.access, refresh: pair.refresh } : undefined
}

function userFrom(properties: unknown): AccountUser {
  const p = (typeof properties === 'object' && properties !== null ? properties : {}) as { id?: unknown; email?: unknown }
  const id = typeof p.id === 'string' && p.id !== '' ? p.id : 'unknown'
  return typeof p.email === 'string' ? { id, email: p.email } : { id }
}

/**
 * Verifies a pair. A refreshed pair replaces the stored one and is written at once: the service has
 * already retired the old refresh token, so losing the new one would sign the user out.
 * `stored` is the text the pair was stored as: the refreshed pair replaces only that text, never a
 * pair that a browser sign-in stored while this one was being checked.
 */
export async function verifyPair(client: AccountClient, storage: AuthStorage, pair: TokenPair, stored: string): Promise<SignIn> {
  const result = await client.verify(pair.access, pair.refresh)
  if (!result.ok) {
    console.error('[Auth] Token verification failed', result.error)
    return result.reason === 'unreachable' ? { signedIn: false, problem: 'unreachable' } : { signedIn: false }
  }
  let accessToken = pair.access
  if (result.refreshed) {
    if ((await storage.getItem(TOKENS_KEY)) === stored) {
      await storage.setItem(TOKENS_KEY, JSON.stringify(result.refreshed))
      await storage.flush?.()
    }
    accessToken = result.refreshed.access
  }
  if (result.subject.type !== 'user') return { signedIn: false }
  return { signedIn: true, user: userFrom(result.subject.properties), accessToken }
}

/**
 * At start, and at each timed retry: the stored pair verified, or signed out. A pair that is not
 * valid is deleted; one that could not be checked because the service is unreachable is kept. The
 * outcome concerns only the pair it tried: a pair stored meanwhile (a browser sign-in) stays.
 */
export async function restoreSignIn(client: AccountClient, storage: AuthStorage): Promise<SignIn> {
  const text = await storage.getItem(TOKENS_KEY)
  if (text === null) return { signedIn: false }
  const pair = readPair(text)
  const outcome: SignIn = pair ? await verifyPair(client, storage, pair, text) : { signedIn: false }
  if (!outcome.signedIn && outcome.problem !== 'unreachable' && (await storage.getItem(TOKENS_KEY)) === text) {
    await storage.removeItem(TOKENS_KEY)
  }
  return outcome
}

/**
 * Keeps a fresh PKCE challenge and opens the authorization page; rejects with `BrowserNotOpened`
 * when no browser could be opened, so the address can be shown instead.
 */
export async function beginSignIn(client: AccountClient, storage: AuthStorage, openLink: (url: string) => Promise<unknown> | unknown) {
  const request = await client.authorize(REDIRECT_URI)
  await storage.setItem(PKCE_KEY, JSON.stringify({ state: request.state, verifier: request.verifier }))
  try {
    await openLink(request.url)
  } catch (error) {
    throw new BrowserNotOpened(request.url, error)
  }
}

/** The redirect's code and state: exchanges the code when the state is the one this page asked for. */
export async function completeSignIn(
  client: AccountClient,
  storage: AuthStorage,
  detail: { code: string; state?: string },
): Promise<SignIn> {
  const challenge = parseJson<{ state?: unknown; verifier?: unknown }>(await storage.getItem(PKCE_KEY))
  if (!challenge || typeof challenge.verifier !== 'string') {
    console.error('[Auth] No PKCE challenge found')
    return { signedIn: false, problem: 'stale-link' }
  }
  if (detail.state === undefined || detail.state !== challenge.state) {
    console.error('[Auth] Sign-in refused: the returned state does not match the sign-in this app started')
    return { signedIn: false, problem: 'stale-link' }
  }
  let pair: TokenPair
  try {
    pair = await client.exchange(detail.code, REDIRECT_URI, challenge.verifier)
  } catch (error) {
    console.error(error instanceof MissingTokens ? '[Auth] No tokens in exchange response' : '[Auth] Token exchange failed', error)
    return error instanceof AccountServiceUnreachable ? { signedIn: false, problem: 'unreachable' } : { signedIn: false }
  }
  const stored = JSON.stringify(pair)
  await storage.setItem(TOKENS_KEY, stored)
  await storage.removeItem(PKCE_KEY)
  await storage.flush?.()
  return verifyPair(client, storage, pair, stored)
}

export async function signOut(storage: AuthStorage) {
  await storage.removeItem(TOKENS_KEY)
  await storage.removeItem(PKCE_KEY)
  await storage.flush?.()
}
