// The release server stand-in: serves release manifests and packages from a folder on 127.0.0.1.
//   GET /<path>          the file; "{origin}" inside a .json file becomes this server's origin
//   GET /cut/<path>      announces the whole file but sends half of it, then drops the connection
import { createReadStream, promises as fs } from 'node:fs'
import { createServer, type Server } from 'node:http'
import { join, normalize, sep } from 'node:path'

export function startReleaseServer(root: string, port = 0): Promise<{ server: Server; origin: string }> {
  const server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1')
    const cut = url.pathname.startsWith('/cut/')
    const relative = normalize(decodeURIComponent(cut ? url.pathname.slice(4) : url.pathname))
    const file = join(root, relative)
    if (!file.startsWith(root + sep)) return void res.writeHead(403).end('outside the release folder')
    let body: Buffer
    try {
      body = await fs.readFile(file)
    } catch {
      return void res.writeHead(404, { 'content-type': 'text/plain' }).end('no such release file')
    }
    if (file.endsWith('.json')) {
      const origin = `http://127.0.0.1:${(server.address() as { port: number }).port}`
      res.writeHead(200, { 'content-type': 'application/json' })
      return void res.end(body.toString('utf8').replaceAll('{origin}', origin))
    }
    res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': body.length })
    if (cut) {
      res.write(body.subarray(0, Math.floor(body.length / 2)), () => res.socket?.destroy())
      return
    }
    createReadStream(file).pipe(res)
  })
  return new Promise((resolve, reject) => {
    server.once('error', reject)
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, origin: `http://127.0.0.1:${(server.address() as { port: number }).port}` })
    })
  })
}
