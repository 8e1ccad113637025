// The sign-in flows over the account client and the `auth.dat` store, free of any rendering.
import { MissingTokens, type AccountClient, type TokenPair } from './account_client'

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

export type SignIn = { signedIn: true; user: AccountUser; accessToken: string } | { signedIn: false }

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
 * `keep` tells whether the stored pair may still be good (the service could not be asked).
 */
export async function verifyPair(client: AccountClient, storage: AuthStorage, pair: TokenPair): Promise<SignIn & { keep?: boolean }> {
  const result = await client.verify(pair.access, pair.refresh)
  if (!result.ok) {
    console.error('[Auth] Token verification failed', result.error)
    return { signedIn: false, keep: result.reason === 'unreachable' }
  }
  let accessToken = pair.access
  if (result.refreshed) {
    await storage.setItem(TOKENS_KEY, JSON.stringify(result.refreshed))
    await storage.flush?.()
    accessToken = result.refreshed.access
  }
  if (result.subject.type !== 'user') return { signedIn: false }
  return { signedIn: true, user: userFrom(result.subject.properties), accessToken }
}

/** At start: the stored pair verified, or signed out. A pair that is not valid is deleted. */
export async function restoreSignIn(client: AccountClient, storage: AuthStorage): Promise<SignIn> {
  const text = await storage.getItem(TOKENS_KEY)
  if (text === null) return { signedIn: false }
  const pair = readPair(text)
  const outcome = pair ? await verifyPair(client, storage, pair) : { signedIn: false as const }
  if (!outcome.signedIn && !('keep' in outcome && outcome.keep)) await storage.removeItem(TOKENS_KEY)
  return outcome.signedIn ? outcome : { signedIn: false }
}

/** Keeps a fresh PKCE challenge and opens the authorization page. */
export async function beginSignIn(client: AccountClient, storage: AuthStorage, openLink: (url: string) => void) {
  const request = await client.authorize(REDIRECT_URI)
  await storage.setItem(PKCE_KEY, JSON.stringify({ state: request.state, verifier: request.verifier }))
  openLink(request.url)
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
    return { signedIn: false }
  }
  if (detail.state === undefined || detail.state !== challenge.state) {
    console.error('[Auth] Sign-in refused: the returned state does not match the sign-in this app started')
    return { signedIn: false }
  }
  let pair: TokenPair
  try {
    pair = await client.exchange(detail.code, REDIRECT_URI, challenge.verifier)
  } catch (error) {
    console.error(error instanceof MissingTokens ? '[Auth] No tokens in exchange response' : '[Auth] Token exchange failed', error)
    return { signedIn: false }
  }
  await storage.setItem(TOKENS_KEY, JSON.stringify(pair))
  await storage.removeItem(PKCE_KEY)
  await storage.flush?.()
  const outcome = await verifyPair(client, storage, pair)
  return outcome.signedIn ? outcome : { signedIn: false }
}

export async function signOut(storage: AuthStorage) {
  await storage.removeItem(TOKENS_KEY)
  await storage.removeItem(PKCE_KEY)
  await storage.flush?.()
}
