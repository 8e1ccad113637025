// Holds the given ports on this machine's loopback until it is stopped, as a Korth started with
// scripts/run holds the stand-ins' ports: the end-to-end phase runs beside it, in a network of its
// own, to show that it needs none of them. A port some other program already holds is left to it.
// Usage: node scripts/hold-ports.mjs <ports.json>; scripts/in-private-network --hold-outside starts it.
import { readFileSync } from 'node:fs'
import net from 'node:net'

const ports = Object.values(JSON.parse(readFileSync(process.argv[2], 'utf8')))
const held = []
for (const port of ports) {
  await new Promise((resolve) => {
    const server = net.createServer((socket) => socket.destroy())
    server.once('error', resolve)
    server.listen(port, '127.0.0.1', () => (held.push(port), resolve()))
  })
}
console.log(`hold-ports: holding ${held.join(', ') || 'none'} of ${ports.join(', ')} on the machine's network`)
process.on('SIGTERM', () => process.exit(0))
