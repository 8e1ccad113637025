// The account stand-in's state file: a sign-in kept by the app still holds after the stand-in
// restarts, and a state file it cannot use stops it with a sentence rather than a new key.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import { join } from 'node:path'
import { after, describe, it } from 'node:test'
import { createLocalJWKSet, exportJWK, generateKeyPair, jwtVerify, type JSONWebKeySet } from 'jose'
import { startAccountServer, type AccountServer } from './account_server.ts'

const folder = mkdtempSync(join(os.tmpdir(), 'korth-account-state-'))
after(() => rmSync(folder, { recursive: true, force: true }))

async function verifies(account: AccountServer, token: string) {
  const keys = (await (await fetch(`${account.origin}/.well-known/jwks.json`)).json()) as JSONWebKeySet
  // The issuer is the origin, which changes with the port; only the signature is in question here.
  return jwtVerify(token, createLocalJWKSet(keys)).then(
    () => true,
    () => false,
  )
}

const refresh = (account: AccountServer, token: string) =>
  fetch(`${account.origin}/token`, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ grant_type: 'refresh_token', refresh_token: token }),
  })

describe('account stand-in state', () => {
  it('keeps the signing key and the unused refresh tokens across runs', async () => {
    const stateFile = join(folder, 'kept', 'account.json')
    const first = await startAccountServer({ stateFile })
    const access = await first.signAccess({ type: 'user', properties: { id: 'u1' } })
    const [kept, used] = [first.issueRefresh(), first.issueRefresh()]
    assert.equal((await refresh(first, used)).status, 200)
    await first.close()
    assert.equal(statSync(stateFile).mode & 0o777, 0o600)

    const second = await startAccountServer({ stateFile })
    try {
      assert.equal(await verifies(second, access), true)
      assert.equal((await refresh(second, used)).status, 400, 'a refresh token used in the first run is gone')
      assert.equal((await refresh(second, kept)).status, 200)
      assert.equal((await refresh(second, kept)).status, 400, 'and a kept one rotates as before')
    } finally {
      await second.close()
    }
  })

  it('makes a key of its own for each run without a state file', async () => {
    const first = await startAccountServer()
    const access = await first.signAccess({ type: 'user' })
    await first.close()
    const second = await startAccountServer()
    try {
      assert.equal(await verifies(second, access), false)
    } finally {
      await second.close()
    }
  })

  for (const [name, content, why] of [
    ['not JSON', '{"kid": ', /not usable \(not JSON\)/],
    ['no key', '{"kid": "k", "refreshTokens": []}', /not usable \(no signing key\)/],
    ['tokens of another kind', '{"kid": "k", "key": {}, "refreshTokens": [1]}', /not usable \(no refresh tokens\)/],
    [
      'a key that is no key',
      '{"kid": "k", "key": {"kty": "EC", "crv": "P-256", "x": "AA", "y": "AA", "d": "AA"}, "refreshTokens": []}',
      /holds no usable key/,
    ],
  ] as const) {
    it(`refuses a state file with ${name}, and leaves it as it was`, async () => {
      const stateFile = join(folder, `hostile-${name.replaceAll(' ', '-')}.json`)
      writeFileSync(stateFile, content)
      await assert.rejects(
        startAccountServer({ stateFile }),
        (error: Error) => why.test(error.message) && error.message.includes('remove the file'),
      )
      assert.equal(readFileSync(stateFile, 'utf8'), content)
    })
  }

  it('refuses a key that imports but cannot sign its tokens, and leaves the file as it was', async () => {
    const jwk = async () => exportJWK((await generateKeyPair('ES256', { extractable: true })).privateKey)
    const [one, other] = [await jwk(), await jwk()]
    const { d: _d, ...publicOnly } = one
    for (const [name, key] of [
      ['a public key alone', publicOnly],
      ["a private key with another key's public half", { ...one, x: other.x, y: other.y }],
    ] as const) {
      const stateFile = join(folder, `key-${name.replaceAll(' ', '-')}.json`)
      const content = JSON.stringify({ kid: 'k', key, refreshTokens: [] })
      writeFileSync(stateFile, content)
      await assert.rejects(startAccountServer({ stateFile }), (error: Error) => /holds no usable key/.test(error.message), name)
      assert.equal(readFileSync(stateFile, 'utf8'), content)
    }
  })

  // A FIFO used to hang the start for ever: the limit turns that into a failure.
  it(
    'refuses at once what is not a regular file of a sane size: a FIFO, a link to /dev/zero, a huge file',
    { timeout: 30_000 },
    async () => {
      const fifo = join(folder, 'fifo.json')
      execFileSync('mkfifo', [fifo])
      const zero = join(folder, 'zero.json')
      symlinkSync('/dev/zero', zero)
      const huge = join(folder, 'huge.json')
      writeFileSync(huge, `{"kid": "${'k'.repeat(2 << 20)}"}`)
      for (const [stateFile, why] of [
        [fifo, /not usable \(not a regular file\)/],
        [zero, /not usable \(not a regular file\)/],
        [huge, /not usable \(larger than 1 MiB\)/],
      ] as const) {
        await assert.rejects(
          startAccountServer({ stateFile }),
          (error: Error) => why.test(error.message) && error.message.includes('remove the file'),
          stateFile,
        )
      }
    },
  )
})
