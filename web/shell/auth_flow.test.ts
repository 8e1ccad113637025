// @vitest-environment node
import { generateKeyPair } from 'jose'
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { startAccountServer, type AccountServer } from '../../standin/maker-services/src/account/account_server'
import { createAccountClient, type AccountClient, type Verification } from './account_client'
import { beginSignIn, BrowserNotOpened, CLIENT_ID, completeSignIn, PKCE_KEY, restoreSignIn, signOut, TOKENS_KEY } from './auth_flow'
import { memoryStorage } from './memory_storage'

let account: AccountServer
const now = () => Math.floor(Date.now() / 1000)
const client = () => createAccountClient({ issuer: account.issuer, clientId: CLIENT_ID })

beforeAll(async () => {
  account = await startAccountServer({ user: { id: 'u-1', email: 'an@example.com' } })
})
afterAll(() => account.close())
beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

/** Follows the authorization URL the way the browser would and returns the redirect's parameters. */
async function approve(url: string) {
  const response = await fetch(url, { redirect: 'manual' })
  expect(response.status).toBe(302)
  const back = new URL(response.headers.get('location')!)
  expect(`${back.protocol}//${back.host}${back.pathname}`).toBe('zelvo://auth/callback')
  return { code: back.searchParams.get('code')!, state: back.searchParams.get('state') ?? undefined }
}

describe('sign-in through the account service', () => {
  it('opens a PKCE authorization request, exchanges the code and signs in', async () => {
    const storage = memoryStorage()
    const opened: string[] = []
    await beginSignIn(client(), storage, (url) => opened.push(url))
    const url = new URL(opened[0])
    expect(`${url.origin}${url.pathname}`).toBe(`${account.issuer}/authorize`)
    expect(Object.fromEntries(url.searchParams)).toMatchObject({
      client_id: 'zelvo',
      redirect_uri: 'zelvo://auth/callback',
      response_type: 'code',
      code_challenge_method: 'S256',
    })
    const challenge = JSON.parse(storage.items.get(PKCE_KEY)!)
    expect(challenge.verifier).toMatch(/^[A-Za-z0-9_-]{86}$/)
    expect(challenge.state).toBe(url.searchParams.get('state'))

    const outcome = await completeSignIn(client(), storage, await approve(opened[0]))
    expect(outcome).toMatchObject({ signedIn: true, user: { id: 'u-1', email: 'an@example.com' } })
    expect(storage.items.has(PKCE_KEY)).toBe(false)
    expect(JSON.parse(storage.items.get(TOKENS_KEY)!).access).toBe(outcome.signedIn && outcome.accessToken)
    expect(storage.flushes).toBeGreaterThan(0)
  })

  it.each([
    ['a state from an earlier sign-in', 'first'],
    ['a missing state', 'none'],
  ])('refuses %s without exchanging the code', async (_, which) => {
    const storage = memoryStorage()
    const opened: string[] = []
    await beginSignIn(client(), storage, (url) => opened.push(url))
    await beginSignIn(client(), storage, (url) => opened.push(url)) // pressing sign-in again
    const first = await approve(opened[0])
    const grants = account.grants.code
    const detail = which === 'first' ? first : { code: first.code }
    expect(await completeSignIn(client(), storage, detail)).toEqual({ signedIn: false, problem: 'stale-link' })
    expect(account.grants.code).toBe(grants)
    expect(storage.items.has(PKCE_KEY)).toBe(true)
  })

  it('reports the address when the browser cannot be opened, with the challenge kept for a link opened by hand', async () => {
    const storage = memoryStorage()
    const failure = beginSignIn(client(), storage, () => Promise.reject(new Error('no browser')))
    await expect(failure).rejects.toBeInstanceOf(BrowserNotOpened)
    const error = (await failure.catch((e: unknown) => e)) as BrowserNotOpened
    expect(error.url).toContain(`${account.issuer}/authorize?`)
    expect(new URL(error.url).searchParams.get('state')).toBe(JSON.parse(storage.items.get(PKCE_KEY)!).state)
    // The address still works when opened by hand.
    expect((await completeSignIn(client(), storage, await approve(error.url))).signedIn).toBe(true)
  })

  it('says the service was unreachable when the code exchange cannot reach it', async () => {
    const gone = await startAccountServer()
    const issuer = gone.issuer
    await gone.close()
    const storage = memoryStorage({ [PKCE_KEY]: JSON.stringify({ state: 's', verifier: 'v'.repeat(86) }) })
    expect(await completeSignIn(createAccountClient({ issuer, clientId: CLIENT_ID }), storage, { code: 'c', state: 's' })).toEqual({
      signedIn: false,
      problem: 'unreachable',
    })
  })

  it('only logs a callback when no challenge is stored, and signs out both keys', async () => {
    const storage = memoryStorage()
    expect(await completeSignIn(client(), storage, { code: 'c', state: 's' })).toEqual({ signedIn: false, problem: 'stale-link' })
    expect(console.error).toHaveBeenCalledWith('[Auth] No PKCE challenge found')

    const stored = memoryStorage({ [TOKENS_KEY]: '{}', [PKCE_KEY]: '{}' })
    await signOut(stored)
    expect([...stored.items.keys()]).toEqual([])
  })

  it('reports a refused code exchange and keeps the challenge', async () => {
    const storage = memoryStorage({ [PKCE_KEY]: JSON.stringify({ state: 's', verifier: 'v'.repeat(86) }) })
    expect(await completeSignIn(client(), storage, { code: 'made-up', state: 's' })).toEqual({ signedIn: false })
    expect(console.error).toHaveBeenCalledWith('[Auth] Token exchange failed', expect.anything())
    expect(storage.items.has(PKCE_KEY)).toBe(true)
  })
})

describe('verifying the stored sign-in at start', () => {
  it.each([
    [
      'a valid pair',
      async () => ({ access: await account.signAccess({ type: 'user', properties: { id: 'u-1' } }), refresh: 'r' }),
      'signed in',
      'kept',
    ],
    [
      'an access token without an id',
      async () => ({ access: await account.signAccess({ type: 'user', properties: {} }), refresh: 'r' }),
      'unknown',
      'kept',
    ],
    [
      'an expired access token with a good refresh token',
      async () => ({
        access: await account.signAccess({ type: 'user', properties: { id: 'u-1' }, exp: now() - 5 }),
        refresh: account.issueRefresh(),
      }),
      'signed in',
      'replaced',
    ],
    [
      'an expired access token with a used refresh token',
      async () => ({
        access: await account.signAccess({ type: 'user', properties: { id: 'u-1' }, exp: now() - 5 }),
        refresh: 'never-issued',
      }),
      'signed out',
      'deleted',
    ],
    [
      'a bad signature',
      async () => ({
        access: await account.signAccess({ type: 'user', properties: { id: 'u-1' } }, (await generateKeyPair('ES256')).privateKey),
        refresh: account.issueRefresh(),
      }),
      'signed out',
      'deleted',
    ],
    [
      'a wrong issuer',
      async () => ({
        access: await account.signAccess({ type: 'user', properties: { id: 'u-1' }, iss: 'https://elsewhere.example' }),
        refresh: account.issueRefresh(),
      }),
      'signed out',
      'deleted',
    ],
    [
      'a subject that is not a user',
      async () => ({ access: await account.signAccess({ type: 'service', properties: { id: 'x' } }), refresh: 'r' }),
      'signed out',
      'deleted',
    ],
    [
      'a token not valid yet',
      async () => ({ access: await account.signAccess({ type: 'user', nbf: now() + 60 }), refresh: 'r' }),
      'signed out',
      'deleted',
    ],
    ['a value that is not JSON', async () => 'not json', 'signed out', 'deleted'],
  ])('%s', async (_, make, expected, afterwards) => {
    const pair = await make()
    const stored = typeof pair === 'string' ? pair : JSON.stringify(pair)
    const storage = memoryStorage({ [TOKENS_KEY]: stored })
    const outcome = await restoreSignIn(client(), storage)
    expect(outcome.signedIn ? (outcome.user.id === 'unknown' ? 'unknown' : 'signed in') : 'signed out').toBe(expected)
    const now = storage.items.get(TOKENS_KEY)
    expect(now === undefined ? 'deleted' : now === stored ? 'kept' : 'replaced').toBe(afterwards)
    if (afterwards === 'replaced') {
      expect(outcome.signedIn && outcome.accessToken).toBe(JSON.parse(now!).access)
      expect(storage.flushes).toBe(1)
    }
  })

  it('keeps the stored pair when the account service cannot be reached', async () => {
    const gone = await startAccountServer()
    const issuer = gone.issuer
    const access = await gone.signAccess({ type: 'user', properties: { id: 'u-1' } })
    await gone.close()
    const stored = JSON.stringify({ access, refresh: 'r' })
    const storage = memoryStorage({ [TOKENS_KEY]: stored })
    expect(await restoreSignIn(createAccountClient({ issuer, clientId: CLIENT_ID }), storage)).toEqual({
      signedIn: false,
      problem: 'unreachable',
    })
    expect(storage.items.get(TOKENS_KEY)).toBe(stored)
    expect(console.error).toHaveBeenCalledWith('[Auth] Token verification failed', expect.anything())
  })

  it('with nothing stored, is signed out without asking the service', async () => {
    const request = vi.fn()
    const offline = createAccountClient({ issuer: account.issuer, clientId: CLIENT_ID, fetch: request })
    expect(await restoreSignIn(offline, memoryStorage())).toEqual({ signedIn: false })
    expect(request).not.toHaveBeenCalled()
  })
})

describe('what the account service answered, and what becomes of the stored pair', () => {
  // The pair's access token has expired, so checking it asks the service for a refresh; `where`
  // says which request gets the answer: the token request, or every request (a captive portal).
  const html = () => new Response('<html>Sign in to the Wi-Fi</html>', { status: 200, headers: { 'content-type': 'text/html' } })
  const cases: Array<[string, 'token' | 'all', () => Response | Promise<Response>, 'kept' | 'deleted']> = [
    ['a JSON refusal of the refresh token', 'token', () => Response.json({ error: 'invalid_grant' }, { status: 400 }), 'deleted'],
    ['a 200 page that is not JSON', 'token', html, 'kept'],
    ['a 200 page that is not JSON, for every request', 'all', html, 'kept'],
    ['a 200 JSON answer without tokens', 'token', () => Response.json({ note: 'maintenance' }), 'kept'],
    ['a proxy refusing with a page of its own', 'token', () => new Response('<html>Forbidden</html>', { status: 403 }), 'kept'],
    ['a 503 from the service', 'token', () => Response.json({ error: 'temporarily_unavailable' }, { status: 503 }), 'kept'],
    ['no answer at all', 'token', () => Promise.reject(new TypeError('Load failed')), 'kept'],
  ]
  it.each(cases)('%s', async (_, where, answer, afterwards) => {
    const stored = JSON.stringify({
      access: await account.signAccess({ type: 'user', properties: { id: 'u-1' }, exp: now() - 5 }),
      refresh: account.issueRefresh(),
    })
    const storage = memoryStorage({ [TOKENS_KEY]: stored })
    const fetchThrough = async (input: RequestInfo | URL, init?: RequestInit) =>
      where === 'all' || String(input).endsWith('/token') ? answer() : fetch(input, init)
    const outcome = await restoreSignIn(createAccountClient({ issuer: account.issuer, clientId: CLIENT_ID, fetch: fetchThrough }), storage)
    expect(outcome.signedIn).toBe(false)
    expect(storage.items.get(TOKENS_KEY) === stored ? 'kept' : 'deleted').toBe(afterwards)
    expect(outcome).toEqual(afterwards === 'kept' ? { signedIn: false, problem: 'unreachable' } : { signedIn: false })
  })

  it('counts a code exchange answered with a page that is not JSON as unreachable', async () => {
    const storage = memoryStorage({ [PKCE_KEY]: JSON.stringify({ state: 's', verifier: 'v'.repeat(86) }) })
    const portal = createAccountClient({ issuer: account.issuer, clientId: CLIENT_ID, fetch: async () => new Response('<html></html>') })
    expect(await completeSignIn(portal, storage, { code: 'c', state: 's' })).toEqual({ signedIn: false, problem: 'unreachable' })
    expect(storage.items.has(TOKENS_KEY)).toBe(false)
  })
})

describe('a check of the stored pair that a browser sign-in overtakes', () => {
  const tried = JSON.stringify({ access: 'old-access', refresh: 'old-refresh' })
  const browser = JSON.stringify({ access: 'browser-access', refresh: 'browser-refresh' })
  it.each<[string, Verification]>([
    ['the old pair refused', { ok: false, reason: 'invalid', error: new Error('invalid_grant') }],
    ['the old pair refreshed', { ok: true, subject: { type: 'user' }, refreshed: { access: 'refreshed', refresh: 'refreshed-r' } }],
    ['the old pair no longer a user', { ok: true, subject: { type: 'service' } }],
  ])('keeps the pair the browser stored meanwhile: %s', async (_, verdict) => {
    const storage = memoryStorage({ [TOKENS_KEY]: tried })
    let answer!: (v: Verification) => void
    const verify = vi.fn(() => new Promise<Verification>((resolve) => (answer = resolve)))
    const checking = restoreSignIn({ verify } as unknown as AccountClient, storage)
    await vi.waitFor(() => expect(verify).toHaveBeenCalledWith('old-access', 'old-refresh'))
    await storage.setItem(TOKENS_KEY, browser) // the browser's sign-in completes during the check
    answer(verdict)
    await checking
    expect(storage.items.get(TOKENS_KEY)).toBe(browser)
  })
})
