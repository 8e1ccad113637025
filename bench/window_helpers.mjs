// What the benchmarks that drive the real window share: a private Xvfb display, a free loopback
// port, waiting for WebKitWebDriver to listen, and the median of a series.
import { spawn } from 'node:child_process'
import net from 'node:net'

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

export function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address()
      s.close(() => resolve(port))
    })
  })
}

export async function waitListening(port) {
  for (let i = 0; i < 300; i++) {
    const ok = await new Promise((res) => {
      const c = net.connect(port, '127.0.0.1')
      c.once('connect', () => (c.destroy(), res(true)))
      c.once('error', () => res(false))
    })
    if (ok) return
    await sleep(20)
  }
  throw new Error('WebKitWebDriver did not start')
}

export function startXvfb() {
  const proc = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'ignore'],
    detached: true,
  })
  return new Promise((resolve) => proc.stdout.once('data', (d) => resolve({ proc, display: `:${String(d).trim()}` })))
}
