// One request never ends the process that runs the four stand-ins: a body past its route's bound is
// refused with a sentence and no more of it is read, a path that is no path is refused, and a handler
// that throws is answered 500; the other stand-ins answer throughout. The runner is a process of its
// own here, so that its memory is its own: its resident size is sampled while each body is sent.
import assert from 'node:assert/strict'
import { spawn, type ChildProcess } from 'node:child_process'
import { once } from 'node:events'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { connect } from 'node:net'
import os from 'node:os'
import { join } from 'node:path'
import { createInterface } from 'node:readline'
import { after, before, describe, it } from 'node:test'
import type { StandInPorts } from './ports.ts'
import { createStandInServer } from './stand_in_server.ts'

type Origins = Record<keyof StandInPorts, string>

const MiB = 1024 * 1024
/** What a client offers: far past any bound, and past the half gigabyte a string of it could hold. */
const OFFERED = 700 * MiB
/**
 * What the runner may take in of a refused body: the bound, the socket buffers on both sides of the
 * loopback connection and the piece under way. A reader that went on reading would take it all.
 */
const TAKEN_AT_MOST = 32 * MiB

interface Sent {
  /** The answer as it came, head and body. */
  answer: string
  /** The bytes of the body that left the client before the runner closed the connection. */
  sent: number
}

/**
 * Sends `OFFERED` bytes of body, made on the fly, until the server closes the connection: a client
 * that goes on sending after the answer, as one that never reads it would. Its length is declared,
 * or it comes in chunks.
 */
function sendOversized(origin: string, method: string, path: string, declared: boolean): Promise<Sent> {
  return new Promise((resolve) => {
    const piece = Buffer.alloc(MiB, 'a')
    // One write per piece, so that a chunk's frame never parts from its data.
    const framed = declared ? piece : Buffer.concat([Buffer.from(`${MiB.toString(16)}\r\n`), piece, Buffer.from('\r\n')])
    const framing = declared ? `Content-Length: ${OFFERED}` : 'Transfer-Encoding: chunked'
    const socket = connect(Number(new URL(origin).port), '127.0.0.1')
    let answer = ''
    let offered = 0
    let sent = 0
    socket.setEncoding('latin1')
    socket.on('data', (chunk) => (answer += chunk))
    socket.on('error', () => undefined)
    socket.on('close', () => resolve({ answer, sent }))
    const count = (error?: Error | null) => void (error || (sent += piece.length))
    const pump = () => {
      while (offered < OFFERED && !socket.destroyed) {
        offered += piece.length
        if (!socket.write(framed, count)) return void socket.once('drain', pump)
      }
      if (!socket.destroyed) socket.end(declared ? '' : '0\r\n\r\n')
    }
    socket.write(`${method} ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n${framing}\r\n\r\n`)
    pump()
  })
}

/** Sends raw bytes and gives back the status line of the answer. */
function sendRaw(origin: string, bytes: string): Promise<string> {
  return new Promise((resolve, reject) => {
    let text = ''
    const socket = connect(Number(new URL(origin).port), '127.0.0.1', () => socket.end(bytes))
    socket.setEncoding('latin1')
    socket.on('data', (chunk) => (text += chunk))
    socket.on('close', () => resolve(text.split('\r\n')[0]))
    socket.on('error', reject)
  })
}

/** The runner's resident size in KiB; 0 once it is gone. */
function residentKiB(pid: number): number {
  try {
    return Number(/^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0)
  } catch {
    return 0
  }
}

describe('the stand-ins runner under one hostile request', () => {
  const state = mkdtempSync(join(os.tmpdir(), 'korth-stand-ins-runner-'))
  let runner: ChildProcess
  let origins: Origins
  const peaks: string[] = []

  before(async () => {
    runner = spawn(process.execPath, ['--import', 'tsx', join(import.meta.dirname, 'test_support', 'stand_ins_on_free_ports.ts'), state], {
      stdio: ['pipe', 'pipe', 'inherit'],
    })
    const [line] = await Promise.race([
      once(createInterface({ input: runner.stdout! }), 'line'),
      once(runner, 'exit').then(([code]) => Promise.reject(new Error(`the runner ended at start (${code})`))),
    ])
    origins = JSON.parse(line)
  })
  after(() => {
    runner.stdin?.end()
    rmSync(state, { recursive: true, force: true })
    if (peaks.length) console.log(`the runner's resident size, idle → highest while the body was sent:\n  ${peaks.join('\n  ')}`)
  })

  /** Every stand-in answers as it does for the app. */
  async function allAnswer() {
    assert.equal(runner.exitCode, null, 'the runner ended')
    assert.equal((await fetch(`${origins.account}/.well-known/jwks.json`)).status, 200)
    assert.equal((await fetch(`${origins.site}/changelog.json`)).status, 200)
    assert.equal((await fetch(`${origins.tiles}/api/tiles/main/tilejson.json`)).status, 401)
    assert.equal((await fetch(`${origins.release}/latest.json`)).status, 204)
  }

  it('refuses a body past any route’s bound, reads no more of it, and every stand-in answers after', async () => {
    const cases: [keyof StandInPorts, string, string, boolean][] = [
      ['account', 'POST', '/token', false],
      ['account', 'POST', '/token', true],
      ['account', 'GET', '/.well-known/jwks.json', false],
      ['account', 'POST', '/nowhere', false],
      ['site', 'GET', '/changelog.json', false],
      ['site', 'POST', '/changelog.json', true],
      ['tiles', 'GET', '/api/tiles/main/tilejson.json', false],
      ['tiles', 'OPTIONS', '/api/tiles/main/tilejson.json', false],
      ['release', 'GET', '/latest.json', false],
      ['release', 'PUT', '/stable/Korth', true],
    ]
    for (const [name, method, path, declared] of cases) {
      const what = `${name}: ${method} ${path}, ${declared ? 'its length declared' : 'chunked'}`
      const pid = runner.pid!
      const idle = residentKiB(pid)
      let highest = idle
      const sampler = setInterval(() => (highest = Math.max(highest, residentKiB(pid))), 20)
      // The others are asked while the body comes, and again once it is refused.
      const [sent] = await Promise.all([sendOversized(origins[name], method, path, declared), allAnswer()]).finally(() =>
        clearInterval(sampler),
      )
      peaks.push(`${what}: ${Math.round(idle / 1024)} → ${Math.round(highest / 1024)} MiB, ${(sent.sent / MiB).toFixed(1)} MiB sent`)
      assert.equal(runner.exitCode, null, `${what}: the runner ended`)
      assert.ok(sent.sent < TAKEN_AT_MOST, `${what}: ${sent.sent} bytes sent`)
      assert.match(sent.answer, /^HTTP\/1\.1 413 /, what)
      // The one JSON object of the body, whatever its framing.
      assert.match(
        JSON.parse(/\{.*\}/s.exec(sent.answer)?.[0] ?? '{}').error,
        path === '/token' ? /larger than 64 KiB/ : /takes no request body/,
        what,
      )
      await allAnswer()
    }
  })

  it('refuses a request line that names no path, and a broken escape, with a clear error', async () => {
    for (const name of Object.keys(origins) as (keyof StandInPorts)[]) {
      assert.match(await sendRaw(origins[name], 'GET http://[ HTTP/1.1\r\nHost: x\r\n\r\n'), /^HTTP\/1\.1 400 /, name)
    }
    assert.match(await sendRaw(origins.release, 'GET /%E0%A4%A HTTP/1.1\r\nHost: x\r\n\r\n'), /^HTTP\/1\.1 400 /)
    await allAnswer()
  })
})

describe('a stand-in handler that throws', () => {
  it('is answered 500 with a sentence, and the server goes on', async () => {
    const errors: unknown[] = []
    const logged = console.error
    console.error = (...args: unknown[]) => errors.push(args)
    const server = createStandInServer('test', (_req, res, { url }) => {
      if (url.pathname === '/at-once') throw new Error('thrown at once')
      if (url.pathname === '/later') return Promise.reject(new Error('failed later'))
      res.end('fine')
    })
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve))
    const origin = `http://127.0.0.1:${(server.address() as { port: number }).port}`
    try {
      for (const path of ['/at-once', '/later']) {
        const res = await fetch(`${origin}${path}`)
        assert.equal(res.status, 500, path)
        assert.match(((await res.json()) as { error: string }).error, /The test stand-in failed on this request/)
        assert.equal(await (await fetch(`${origin}/`)).text(), 'fine')
      }
      assert.equal(errors.length, 2)
    } finally {
      console.error = logged
      server.close()
    }
  })
})
