// Lets the page's event loop run (input, rendering, other timers) before a long piece of script goes
// on. A message posted on a channel comes back as a task of its own at once; a zero-delay timer does
// not: set from a task that a timer ran, as a loop that gives way again and again sets them, WebKit
// holds it at least 4 ms once five are nested, and the loop then waits while data piles up.
// One channel serves every caller and lives as long as the page: WebKit may collect a channel that
// nothing else holds before its message comes back, and its waiter would then never go on.

let channel: MessageChannel | undefined
const waiting: (() => void)[] = []

/** Resolves in a task of its own, after what the event loop had waiting. */
export function giveWay(): Promise<void> {
  return new Promise((resolve) => {
    if (!channel) {
      channel = new MessageChannel()
      channel.port1.onmessage = () => waiting.shift()?.()
      // Node's ports (the tests) hold its event loop open until closed; a page's have no such hold.
      const port = channel.port1
      if ('unref' in port && typeof port.unref === 'function') port.unref()
    }
    waiting.push(resolve)
    channel.port2.postMessage(null)
  })
}
