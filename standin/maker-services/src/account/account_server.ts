// The account service stand-in: an OAuth 2.0 authorization server with PKCE on 127.0.0.1.
//   GET  /.well-known/oauth-authorization-server   metadata (RFC 8414)
//   GET  /.well-known/jwks.json                     the public signing key
//   GET  /authorize                                 approves at once: 302 to redirect_uri?code=..&state=..
//   POST /token                                     authorization_code and refresh_token grants
// Tokens are ES256 JWTs signed with a key pair made when the server starts, so a token from an
// earlier run no longer verifies; with a state file the key and the refresh tokens outlive the run,
// as a real account service's do, and a sign-in kept by the app still holds after a restart.
import { createHash, randomBytes, randomUUID } from 'node:crypto'
import { closeSync, constants, fstatSync, mkdirSync, openSync, readSync, renameSync, writeFileSync } from 'node:fs'
import type { Server, ServerResponse } from 'node:http'
import { dirname } from 'node:path'
import { exportJWK, generateKeyPair, importJWK, jwtVerify, SignJWT, type CryptoKey, type JWK } from 'jose'
import { createStandInServer } from '../stand_in_server.ts'

export const CLIENT_ID = 'zelvo'
export const REDIRECT_URI = 'zelvo://auth/callback'
const CODE_LIFETIME_MS = 60_000
/** A token request is a short form; nothing the app sends comes near this. */
const TOKEN_BODY_LIMIT = 64 * 1024

export interface AccountUser {
  id: string
  email?: string
}

export interface AccountServerOptions {
  port?: number
  /** Lifetime of the access tokens it hands out. */
  accessTtlSeconds?: number
  /** The account that every sign-in yields. */
  user?: AccountUser
  /**
   * A file that keeps the signing key and the refresh tokens from one run to the next (made on the
   * first run, readable by its owner only). Without it every run has a key of its own.
   */
  stateFile?: string
}

export interface AccessClaims {
  type?: unknown
  properties?: unknown
  iss?: string
  /** Seconds since the epoch. */
  exp?: number
  nbf?: number
}

export interface AccountServer {
  server: Server
  origin: string
  /** The issuer: the same text as the origin. */
  issuer: string
  /** Signs an access token with this run's key (or another key, to make one that fails to verify). */
  signAccess(claims: AccessClaims, key?: CryptoKey): Promise<string>
  /** A refresh token that the token endpoint accepts once. */
  issueRefresh(): string
  /** Codes and refresh grants the token endpoint has answered, for tests that count them. */
  readonly grants: { code: number; refresh: number }
  close(): Promise<void>
}

interface PendingCode {
  challenge: string
  redirectUri: string
  clientId: string
  expires: number
}

function sendJson(res: ServerResponse, status: number, body: unknown) {
  res.writeHead(status, { 'content-type': 'application/json', 'cache-control': 'no-store' })
  res.end(JSON.stringify(body))
}

const s256 = (verifier: string) => createHash('sha256').update(verifier).digest('base64url')
const opaque = () => randomBytes(32).toString('base64url')

/** What a state file holds: the signing key (private, as a JWK) and the refresh tokens not yet used. */
interface SavedState {
  kid: string
  key: JWK
  refreshTokens: string[]
}

// A key, a few thousand refresh tokens: far below this. More is not a state file this stand-in wrote.
const STATE_FILE_LIMIT = 1 << 20

function unusableState(file: string, why: string) {
  return new Error(`The account stand-in's state in ${file} is not usable (${why}): remove the file to start afresh`)
}

/**
 * The state file's text. Opened without blocking and checked before reading, so a FIFO there cannot
 * hang the start, nor a link to a device such as /dev/zero fill the memory.
 */
function readStateText(file: string): string | undefined {
  let fd: number
  try {
    fd = openSync(file, constants.O_RDONLY | constants.O_NONBLOCK)
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code === 'ENOENT') return undefined
    throw error
  }
  try {
    const info = fstatSync(fd)
    if (!info.isFile()) throw unusableState(file, 'not a regular file')
    if (info.size > STATE_FILE_LIMIT) throw unusableState(file, `larger than ${STATE_FILE_LIMIT >> 20} MiB`)
    const buffer = Buffer.alloc(STATE_FILE_LIMIT + 1)
    let length = 0
    for (let n; length < buffer.length && (n = readSync(fd, buffer, length, buffer.length - length, null)) > 0;) length += n
    if (length > STATE_FILE_LIMIT) throw unusableState(file, `larger than ${STATE_FILE_LIMIT >> 20} MiB`)
    return buffer.subarray(0, length).toString('utf8')
  } finally {
    closeSync(fd)
  }
}

function readState(file: string): SavedState | undefined {
  const text = readStateText(file)
  if (text === undefined) return undefined
  const unusable = (why: string) => unusableState(file, why)
  let state: Partial<SavedState>
  try {
    state = JSON.parse(text)
  } catch {
    throw unusable('not JSON')
  }
  if (typeof state?.kid !== 'string' || typeof state.key !== 'object' || state.key === null) throw unusable('no signing key')
  if (!Array.isArray(state.refreshTokens) || !state.refreshTokens.every((t) => typeof t === 'string')) throw unusable('no refresh tokens')
  return state as SavedState
}

/** Replaces the file whole, so a run stopped midway leaves the old state or the new one. */
function writeState(file: string, state: SavedState) {
  mkdirSync(dirname(file), { recursive: true, mode: 0o700 })
  const next = `${file}.${process.pid}.new`
  writeFileSync(next, JSON.stringify(state), { mode: 0o600 })
  renameSync(next, file)
}

/** This run's signing key: the saved one, or a new one (saved when there is a state file). */
async function signingKey(stateFile: string | undefined) {
  const saved = stateFile ? readState(stateFile) : undefined
  if (saved) {
    const { d: _private, ...publicJwk } = saved.key
    // A key that imports may still sign nothing (a public key alone) or sign for another public key:
    // a token signed and verified here is the proof, before the stand-in says it is ready.
    const privateKey = await (async () => {
      const key = (await importJWK(saved.key, 'ES256')) as CryptoKey
      if (key.type !== 'private') throw new Error('the key is not a private key')
      const probe = await new SignJWT({}).setProtectedHeader({ alg: 'ES256' }).sign(key)
      await jwtVerify(probe, await importJWK(publicJwk, 'ES256'))
      return key
    })().catch((error: Error) => {
      throw new Error(
        `The account stand-in's state in ${stateFile} holds no usable key (${error.message}): remove the file to start afresh`,
      )
    })
    return { kid: saved.kid, privateKey, publicJwk, privateJwk: saved.key, refreshTokens: saved.refreshTokens }
  }
  const { privateKey, publicKey } = await generateKeyPair('ES256', { extractable: true })
  return {
    kid: randomUUID(),
    privateKey,
    publicJwk: await exportJWK(publicKey),
    privateJwk: await exportJWK(privateKey),
    refreshTokens: [] as string[],
  }
}

export async function startAccountServer(options: AccountServerOptions = {}): Promise<AccountServer> {
  const { kid, privateKey, publicJwk, privateJwk, refreshTokens: savedTokens } = await signingKey(options.stateFile)
  const jwk: JWK = { ...publicJwk, kid, alg: 'ES256', use: 'sig' }
  const user = options.user ?? { id: 'user-stand-in', email: 'stand-in@example.com' }
  const accessTtl = options.accessTtlSeconds ?? 3600
  const codes = new Map<string, PendingCode>()
  const refreshTokens = new Set<string>(savedTokens)
  const grants = { code: 0, refresh: 0 }
  let issuer = ''
  const save = () => options.stateFile && writeState(options.stateFile, { kid, key: privateJwk, refreshTokens: [...refreshTokens] })
  save()

  async function signAccess(claims: AccessClaims, key: CryptoKey = privateKey) {
    const now = Math.floor(Date.now() / 1000)
    const { iss, exp, nbf, ...rest } = claims
    const jwt = new SignJWT({ ...rest })
      .setProtectedHeader({ alg: 'ES256', kid })
      .setIssuer(iss ?? issuer)
      .setSubject(`user:${user.id}`)
      .setIssuedAt(now)
      .setExpirationTime(exp ?? now + accessTtl)
    if (nbf !== undefined) jwt.setNotBefore(nbf)
    return jwt.sign(key)
  }

  function issueRefresh() {
    const token = opaque()
    refreshTokens.add(token)
    save()
    return token
  }

  async function tokenPair() {
    return {
      access_token: await signAccess({ type: 'user', properties: { ...user } }),
      refresh_token: issueRefresh(),
      token_type: 'Bearer',
      expires_in: accessTtl,
    }
  }

  function authorize(url: URL, res: ServerResponse) {
    const q = url.searchParams
    const redirectUri = q.get('redirect_uri')
    // Never redirect anywhere but the registered address: that would hand a code to a stranger.
    if (q.get('client_id') !== CLIENT_ID || redirectUri !== REDIRECT_URI) {
      return sendJson(res, 400, { error: 'invalid_request', error_description: 'unknown client or redirect_uri' })
    }
    const back = new URL(redirectUri)
    const state = q.get('state')
    if (state !== null) back.searchParams.set('state', state)
    const challenge = q.get('code_challenge')
    if (q.get('response_type') !== 'code' || q.get('code_challenge_method') !== 'S256' || !challenge) {
      back.searchParams.set('error', 'invalid_request')
    } else {
      const code = opaque()
      codes.set(code, { challenge, redirectUri, clientId: CLIENT_ID, expires: Date.now() + CODE_LIFETIME_MS })
      back.searchParams.set('code', code)
    }
    res.writeHead(302, { location: back.toString(), 'cache-control': 'no-store' })
    res.end()
  }

  async function token(body: Buffer, res: ServerResponse) {
    const form = new URLSearchParams(body.toString('utf8'))
    const grant = form.get('grant_type')
    if (grant === 'authorization_code') {
      const code = form.get('code') ?? ''
      const pending = codes.get(code)
      codes.delete(code) // a code is good for one attempt, right or wrong
      const verifier = form.get('code_verifier') ?? ''
      if (
        !pending ||
        pending.expires < Date.now() ||
        form.get('client_id') !== pending.clientId ||
        form.get('redirect_uri') !== pending.redirectUri ||
        s256(verifier) !== pending.challenge
      ) {
        return sendJson(res, 400, { error: 'invalid_grant' })
      }
      grants.code++
      return sendJson(res, 200, await tokenPair())
    }
    if (grant === 'refresh_token') {
      const refresh = form.get('refresh_token') ?? ''
      // Refresh tokens rotate: the one used is gone afterwards.
      if (!refreshTokens.delete(refresh)) return sendJson(res, 400, { error: 'invalid_grant' })
      save()
      grants.refresh++
      return sendJson(res, 200, await tokenPair())
    }
    return sendJson(res, 400, { error: 'unsupported_grant_type' })
  }

  const server = createStandInServer(
    'account service',
    (req, res, { url, body }) => {
      // The page calls from its own scheme's origin.
      res.setHeader('access-control-allow-origin', '*')
      if (req.method === 'OPTIONS') {
        res.writeHead(204, { 'access-control-allow-methods': 'GET, POST', 'access-control-allow-headers': 'content-type' })
        return void res.end()
      }
      const route = `${req.method} ${url.pathname}`
      if (route === 'GET /.well-known/oauth-authorization-server') {
        return sendJson(res, 200, {
          issuer,
          authorization_endpoint: `${issuer}/authorize`,
          token_endpoint: `${issuer}/token`,
          jwks_uri: `${issuer}/.well-known/jwks.json`,
          response_types_supported: ['code'],
          grant_types_supported: ['authorization_code', 'refresh_token'],
          code_challenge_methods_supported: ['S256'],
          token_endpoint_auth_methods_supported: ['none'],
        })
      }
      if (route === 'GET /.well-known/jwks.json') return sendJson(res, 200, { keys: [jwk] })
      if (route === 'GET /authorize') return authorize(url, res)
      if (route === 'POST /token') return token(body, res)
      sendJson(res, 404, { error: 'not_found' })
    },
    (method, url) => (method === 'POST' && url.pathname === '/token' ? TOKEN_BODY_LIMIT : 0),
  )

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject)
    server.listen(options.port ?? 0, '127.0.0.1', () => resolve())
  })
  issuer = `http://127.0.0.1:${(server.address() as { port: number }).port}`

  return {
    server,
    origin: issuer,
    issuer,
    signAccess,
    issueRefresh,
    grants,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  }
}
