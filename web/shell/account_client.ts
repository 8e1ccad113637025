// The account service's side of sign-in: the PKCE authorization request, the two token requests,
// and verification of the signed access tokens against the service's published key set.
import type { JSONWebKeySet, JWTPayload } from 'jose'

export interface TokenPair {
  access: string
  refresh: string
}

export interface AccountSubject {
  sub?: string
  type?: unknown
  properties?: unknown
}

export type Verification =
  | { ok: true; subject: AccountSubject; refreshed?: TokenPair }
  /**
   * `invalid`: the service refused the token, or its keys show the token is no good; `unreachable`:
   * anything else (no answer, a server error, a page that is not the service's), which says nothing
   * about the pair.
   */
  | { ok: false; reason: 'invalid' | 'unreachable'; error: unknown }

export interface AccountClientOptions {
  issuer: string
  clientId: string
  fetch?: typeof fetch
}

/** The service could not be reached or failed on its side; says nothing about the tokens. */
export class AccountServiceUnreachable extends Error {
  constructor(message: string, options?: ErrorOptions) {
    super(message, options)
    this.name = 'AccountServiceUnreachable'
  }
}

/** The service itself refused the code or the refresh token, with an OAuth error answer. */
export class TokenRefused extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
  ) {
    super(`The account service refused the token request (${status} ${code})`)
    this.name = 'TokenRefused'
  }
}

export function base64Url(bytes: Uint8Array): string {
  let binary = ''
  for (const byte of bytes) binary += String.fromCharCode(byte)
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '')
}

export async function pkceChallenge(verifier: string): Promise<string> {
  return base64Url(new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier))))
}

type Jose = typeof import('jose')

let jose: Promise<Jose> | undefined
/**
 * The token library, loaded with the first token to check: the login screen of a first start never
 * needs it. Like an unreachable service, a failed load says nothing about the tokens.
 */
function tokenLibrary(): Promise<Jose> {
  jose ??= import('jose').catch((error) => {
    jose = undefined
    throw new AccountServiceUnreachable('The token checker could not be loaded', { cause: error })
  })
  return jose
}

export function createAccountClient(options: AccountClientOptions) {
  const issuer = options.issuer.replace(/\/+$/, '')
  const request = (input: string, init?: RequestInit) => (options.fetch ?? fetch)(input, init)
  let keySet: Promise<ReturnType<Jose['createLocalJWKSet']>> | undefined

  async function send(url: string, init?: RequestInit): Promise<Response> {
    let response: Response
    try {
      response = await request(url, init)
    } catch (error) {
      throw new AccountServiceUnreachable(`The account service at ${issuer} could not be reached`, { cause: error })
    }
    if (response.status >= 500) throw new AccountServiceUnreachable(`The account service answered ${response.status}`)
    return response
  }

  // A body that is not JSON is no answer of the service's: a captive portal's login page, a proxy's
  // error page.
  async function body(response: Response, url: string): Promise<unknown> {
    try {
      return await response.json()
    } catch (error) {
      throw new AccountServiceUnreachable(`${url} answered ${response.status} with something other than JSON`, { cause: error })
    }
  }

  async function json(url: string): Promise<unknown> {
    const response = await send(url, { headers: { accept: 'application/json' } })
    if (!response.ok) throw new AccountServiceUnreachable(`${url} answered ${response.status}`)
    return body(response, url)
  }

  // The metadata and the key set are fetched once per run; a failed fetch is tried again next time.
  function keys() {
    if (!keySet) {
      const loading = (async () => {
        const metadata = (await json(`${issuer}/.well-known/oauth-authorization-server`)) as { jwks_uri?: unknown }
        if (typeof metadata?.jwks_uri !== 'string') throw new AccountServiceUnreachable('The account service metadata names no key set')
        const keys = (await json(metadata.jwks_uri)) as JSONWebKeySet
        try {
          return (await tokenLibrary()).createLocalJWKSet(keys)
        } catch (error) {
          throw new AccountServiceUnreachable(`${metadata.jwks_uri} answered no key set`, { cause: error })
        }
      })()
      keySet = loading
      loading.catch(() => {
        if (keySet === loading) keySet = undefined
      })
    }
    return keySet
  }

  async function tokenRequest(form: Record<string, string>): Promise<TokenPair> {
    const url = `${issuer}/token`
    const response = await send(url, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded', accept: 'application/json' },
      body: new URLSearchParams(form).toString(),
    })
    const answer = (await body(response, url)) as { access_token?: unknown; refresh_token?: unknown; error?: unknown } | null
    if (!response.ok) {
      // Only the service's own error answer refuses the token; a proxy's 403 or 407 does not.
      if (response.status >= 400 && typeof answer?.error === 'string') throw new TokenRefused(response.status, answer.error)
      throw new AccountServiceUnreachable(`${url} answered ${response.status}`)
    }
    if (typeof answer?.access_token !== 'string' || typeof answer.refresh_token !== 'string') throw new MissingTokens()
    return { access: answer.access_token, refresh: answer.refresh_token }
  }

  /** A refusal of the token: by the service, or by its keys and claims. Anything else leaves the pair be. */
  async function refused(error: unknown): Promise<boolean> {
    if (error instanceof TokenRefused) return true
    if (error instanceof AccountServiceUnreachable || error instanceof MissingTokens) return false
    return error instanceof (await tokenLibrary()).errors.JOSEError
  }

  async function check(access: string): Promise<AccountSubject> {
    const { jwtVerify } = await tokenLibrary()
    const { payload } = await jwtVerify<JWTPayload & AccountSubject>(access, await keys(), { issuer })
    return { sub: payload.sub, type: payload.type, properties: payload.properties }
  }

  return {
    issuer,

    /** A fresh authorization request: the URL to open and the secrets to keep until the callback. */
    async authorize(redirectUri: string): Promise<{ url: string; state: string; verifier: string }> {
      const state = crypto.randomUUID()
      const verifier = base64Url(crypto.getRandomValues(new Uint8Array(64)))
      const url = new URL(`${issuer}/authorize`)
      url.search = new URLSearchParams({
        client_id: options.clientId,
        redirect_uri: redirectUri,
        response_type: 'code',
        state,
        code_challenge_method: 'S256',
        code_challenge: await pkceChallenge(verifier),
      }).toString()
      return { url: url.toString(), state, verifier }
    },

    exchange: (code: string, redirectUri: string, verifier: string) =>
      tokenRequest({
        code,
        redirect_uri: redirectUri,
        grant_type: 'authorization_code',
        client_id: options.clientId,
        code_verifier: verifier,
      }),

    refresh: (refresh: string) => tokenRequest({ grant_type: 'refresh_token', refresh_token: refresh }),

    /** Verifies an access token; an expired one is refreshed once with the refresh token, if given. */
    async verify(access: string, refresh?: string): Promise<Verification> {
      try {
        try {
          return { ok: true, subject: await check(access) }
        } catch (error) {
          if (!(error instanceof (await tokenLibrary()).errors.JWTExpired) || !refresh) throw error
        }
        const refreshed = await this.refresh(refresh)
        return { ok: true, subject: await check(refreshed.access), refreshed }
      } catch (error) {
        const invalid = await refused(error).catch(() => false)
        return { ok: false, reason: invalid ? 'invalid' : 'unreachable', error }
      }
    },
  }
}

export type AccountClient = ReturnType<typeof createAccountClient>

export class MissingTokens extends Error {
  constructor() {
    super('The account service answered without tokens')
    this.name = 'MissingTokens'
  }
}
