// A stand-in's fixed port: a running copy is reported, a port held by another program's connection
// is waited for, and one that stays held fails with a sentence instead of a stand-in that never runs.
import assert from 'node:assert/strict'
import net from 'node:net'
import { describe, it } from 'node:test'
import { startOnFixedPort } from './fixed_port.ts'

const inUse = () => Object.assign(new Error('listen EADDRINUSE'), { code: 'EADDRINUSE' })

/** A start that finds the port held `times` times, then starts. */
function heldFor(times: number) {
  let calls = 0
  return {
    start: async (port: number) => {
      if (calls++ < times) throw inUse()
      return { origin: `http://127.0.0.1:${port}` }
    },
    calls: () => calls,
  }
}

describe('a stand-in on its fixed port', () => {
  it('reports a copy that already listens there', async () => {
    const running = net.createServer().listen(0, '127.0.0.1')
    await new Promise((resolve) => running.once('listening', resolve))
    const port = (running.address() as net.AddressInfo).port
    try {
      assert.deepEqual(await startOnFixedPort(port, heldFor(Infinity).start), { runsAlready: true })
    } finally {
      running.close()
    }
  })

  it('waits while a port that nothing answers at is held, then starts', async () => {
    const held = heldFor(3)
    let told = 0
    const outcome = await startOnFixedPort(47304, held.start, { retryMs: 1, onHeld: () => told++, isListening: async () => false })
    assert.deepEqual(outcome, { started: 'http://127.0.0.1:47304' })
    assert.equal(held.calls(), 4)
    assert.equal(told, 1)
  })

  it('fails with a sentence when the port stays held', async () => {
    await assert.rejects(
      startOnFixedPort(47304, heldFor(Infinity).start, { waitMs: 20, retryMs: 1, isListening: async () => false }),
      /127\.0\.0\.1:47304 stayed held by another program for 0 s, and nothing answers there/,
    )
  })

  it('passes on any other failure at once', async () => {
    const start = async () => {
      throw Object.assign(new Error('listen EACCES'), { code: 'EACCES' })
    }
    await assert.rejects(startOnFixedPort(47304, start), /EACCES/)
  })
})
