// The release server stand-in: serves release manifests and packages from a folder on 127.0.0.1.
//   GET /<path>          the file; "{origin}" inside a .json file becomes this server's origin; a
//                        latest.json that was never published answers 204 (no update), as the
//                        updater expects of a release server with nothing newer
//   GET /cut/<path>      announces the whole file but sends half of it, then drops the connection
//   GET /trickle/<path>  announces the whole file but sends one byte every 200 ms
//   GET /endless/<path>  sends the file, then zeros for as long as the client reads, with no length announced
import { promises as fs } from 'node:fs'
import type { ServerResponse, Server } from 'node:http'
import { basename, join, normalize, sep } from 'node:path'
import { createStandInServer } from '../stand_in_server.ts'

const MODES = ['cut', 'trickle', 'endless'] as const
type Mode = (typeof MODES)[number] | 'whole'

function trickle(res: ServerResponse, body: Buffer): void {
  let sent = 0
  const timer = setInterval(() => {
    if (sent >= body.length) {
      clearInterval(timer)
      return void res.end()
    }
    res.write(body.subarray(sent, ++sent))
  }, 200)
  res.on('close', () => clearInterval(timer))
}

function endless(res: ServerResponse, body: Buffer): void {
  const zeros = Buffer.alloc(64 * 1024)
  let open = true
  res.on('close', () => (open = false))
  const pump = () => {
    while (open && res.write(zeros));
    if (open) res.once('drain', pump)
  }
  res.write(body, pump)
}

export function startReleaseServer(root: string, port = 0): Promise<{ server: Server; origin: string }> {
  const server = createStandInServer('release server', async (_req, res, { url }) => {
    const first = url.pathname.split('/')[1] ?? ''
    const mode: Mode = (MODES as readonly string[]).includes(first) ? (first as Mode) : 'whole'
    let relative: string
    try {
      relative = normalize(decodeURIComponent(mode === 'whole' ? url.pathname : url.pathname.slice(first.length + 1)))
    } catch {
      return void res.writeHead(400, { 'content-type': 'text/plain' }).end('the path holds a broken percent-escape')
    }
    const file = join(root, relative)
    if (!file.startsWith(root + sep)) return void res.writeHead(403).end('outside the release folder')
    let body: Buffer
    try {
      body = await fs.readFile(file)
    } catch {
      if (mode === 'whole' && basename(file) === 'latest.json') return void res.writeHead(204).end()
      return void res.writeHead(404, { 'content-type': 'text/plain' }).end('no such release file')
    }
    if (file.endsWith('.json')) {
      const origin = `http://127.0.0.1:${(server.address() as { port: number }).port}`
      body = Buffer.from(body.toString('utf8').replaceAll('{origin}', origin))
    }
    const type = file.endsWith('.json') ? 'application/json' : 'application/octet-stream'
    if (mode === 'endless') {
      res.writeHead(200, { 'content-type': type })
      return endless(res, body)
    }
    res.writeHead(200, { 'content-type': type, 'content-length': body.length })
    if (mode === 'cut') return void res.write(body.subarray(0, Math.floor(body.length / 2)), () => res.socket?.destroy())
    if (mode === 'trickle') return trickle(res, body)
    res.end(body)
  })
  return new Promise((resolve, reject) => {
    server.once('error', reject)
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, origin: `http://127.0.0.1:${(server.address() as { port: number }).port}` })
    })
  })
}
