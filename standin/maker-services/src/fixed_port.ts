// Starting a stand-in on its fixed port, where a copy started earlier may already listen. A port that
// refuses the bind is not always a listener's: the fixed ports lie inside the range the system hands
// out as the local end of outgoing connections, and a connection that got one (a browser's, a test
// driver's) holds it while it is open and, where that side closed it, for a minute after, although
// nothing answers there. Such a port is waited for, not taken for a running stand-in.
import net from 'node:net'

/** How long a held port is waited for: past the minute a closed connection can keep it. */
export const HELD_PORT_WAIT_MS = 70_000

export type FixedPortStart = { started: string } | { runsAlready: true }

/** Whether something listens at 127.0.0.1:port. */
export function answers(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1')
    socket.once('connect', () => (socket.destroy(), resolve(true)))
    socket.once('error', () => resolve(false))
  })
}

/**
 * Runs `start` on `port`; where the port is taken and something answers there, reports that one runs
 * already. Where it is taken and nothing answers, tries again until `waitMs` has passed (calling
 * `onHeld` once), then fails with an error that says so.
 */
export async function startOnFixedPort(
  port: number,
  start: (port: number) => Promise<{ origin: string }>,
  { waitMs = HELD_PORT_WAIT_MS, retryMs = 250, onHeld = () => {}, isListening = answers } = {},
): Promise<FixedPortStart> {
  const deadline = Date.now() + waitMs
  let told = false
  for (;;) {
    try {
      return { started: (await start(port)).origin }
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== 'EADDRINUSE') throw error
    }
    if (await isListening(port)) return { runsAlready: true }
    if (Date.now() >= deadline)
      throw new Error(`127.0.0.1:${port} stayed held by another program for ${Math.round(waitMs / 1000)} s, and nothing answers there`)
    if (!told) {
      told = true
      onHeld()
    }
    await new Promise((resolve) => setTimeout(resolve, retryMs))
  }
}
