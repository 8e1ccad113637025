// zelvo-cli's listings.list over 100,000 listings: two filters and a search per request, median and
// 99th percentile latency over 1,000 requests (one at a time, over one kept-alive connection); and how
// fast /global/health answers while the import runs and while a query is stuck in one slow function.
// Run by hand after a build:  node bench/realestate/list_bench.mjs [listings=100000] [requests=1000]
// It reports figures and never fails on a slow result.
import { spawn } from 'node:child_process'
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs'
import http from 'node:http'
import os from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')
const binary = process.env.ZELVO_CLI ?? path.join(repo, 'build/bin/zelvo-cli')
const listings = Number(process.argv[2] ?? 100_000)
const requests = Number(process.argv[3] ?? 1_000)

const districts = ['Quận 1', 'Quận 3', 'Quận 7', 'Bình Thạnh', 'Thủ Đức', 'Gò Vấp', 'Tân Bình', 'Phú Nhuận', 'Quận 10', 'Nhà Bè']
const streets = ['Nguyễn Huệ', 'Lê Lợi', 'Nguyễn Văn Linh', 'Xô Viết Nghệ Tĩnh', 'Quang Trung', 'Cộng Hòa', 'Phan Xích Long', 'Võ Văn Ngân']
const types = ['house', 'apartment', 'villa', 'land', 'shophouse', 'office', 'warehouse']
const words = ['nguyen', 'le loi', 'quang', 'cong hoa', 'xo viet', 'phan', 'vo van', 'linh']

// A fixed sequence, so every run measures the same data.
let seed = 42
const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648)
const pick = (list) => list[Math.floor(random() * list.length)]

function dataset(n) {
  const out = []
  for (let i = 0; i < n; i++) {
    const district = pick(districts)
    const sale = random() < 0.75
    out.push({
      code: `B-${i}`,
      price: sale ? Math.round(1 + random() * 40) * 100_000_000 : Math.round(5 + random() * 80) * 1_000_000,
      status: random() < 0.85 ? 'active' : 'inactive',
      tags: {
        category: sale ? 'sale' : 'rent',
        property_type: pick(types),
        district,
        ward: `Phường ${1 + Math.floor(random() * 20)}`,
        address: `${1 + Math.floor(random() * 500)} ${pick(streets)}, ${district}`,
        area: Math.round(30 + random() * 300),
        bedrooms: 1 + Math.floor(random() * 5),
      },
    })
  }
  return out
}

function request(agent, port, method, target, body) {
  return new Promise((resolve, reject) => {
    const req = http.request({ agent, host: '127.0.0.1', port, method, path: target, headers: { 'content-type': 'application/json' } }, (res) => {
      const chunks = []
      res.on('data', (c) => chunks.push(c))
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString() }))
    })
    req.on('error', reject)
    if (body !== undefined) req.write(JSON.stringify(body))
    req.end()
  })
}

// Asks /global/health over and over on a connection of its own until stopped; gives its latencies.
function probeHealth(port) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 })
  const times = []
  let running = true
  const loop = (async () => {
    while (running) {
      const t0 = performance.now()
      await request(agent, port, 'GET', '/global/health')
      times.push(performance.now() - t0)
    }
  })()
  return {
    async stop() {
      running = false
      await loop
      agent.destroy()
      times.sort((a, b) => a - b)
      const median = times[Math.floor(times.length / 2)]
      return `${times.length} answers, median ${median.toFixed(2)} ms, worst ${times.at(-1).toFixed(2)} ms`
    },
  }
}

const state = mkdtempSync(path.join(os.tmpdir(), 'korth-bench-list-'))
const project = path.join(state, 'project')
mkdirSync(project)
const server = spawn(binary, ['serve', '--port=0'], {
  cwd: project,
  env: { ...process.env, XDG_STATE_HOME: state, ZELVO_IGNORE_STDIN: '1' },
  stdio: ['ignore', 'pipe', 'ignore'],
})
try {
  const port = await new Promise((resolve, reject) => {
    let out = ''
    server.stdout.on('data', (d) => {
      out += d
      const m = out.match(/listening on http:\/\/127\.0\.0\.1:(\d+)/)
      if (m) resolve(Number(m[1]))
    })
    server.once('exit', (code) => reject(new Error(`zelvo-cli ended with code ${code}`)))
  })
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 })
  const importDir = path.join(state, 'zelvo', 'import')
  mkdirSync(importDir, { recursive: true })
  writeFileSync(path.join(importDir, 'bench.json'), JSON.stringify(dataset(listings)))
  const megabytes = statSync(path.join(importDir, 'bench.json')).size / 2 ** 20
  let started = performance.now()
  const duringImport = probeHealth(port)
  const imported = await request(agent, port, 'POST', '/zelvo/listings/import', { path: 'bench.json', replace: true })
  const importHealth = await duringImport.stop()
  if (imported.status !== 200) throw new Error(`import failed: ${imported.body}`)
  console.log(`imported ${listings} listings (${megabytes.toFixed(0)} MB) in ${((performance.now() - started) / 1000).toFixed(1)} s`)
  console.log(`  /global/health meanwhile: ${importHealth}`)

  // A LIKE over a 1 MiB value is one step of about half a minute; the query still ends at its 1 s limit.
  const slowSql = "SELECT printf('%.*c', 1000000, 'a') LIKE '%' || printf('%.*c', 20000, 'a') || 'b'"
  started = performance.now()
  const duringQuery = probeHealth(port)
  const stopped = await request(agent, port, 'POST', '/zelvo/listings/query', { sql: slowSql })
  const queryHealth = await duringQuery.stop()
  console.log(`slow query answered ${stopped.status} after ${(performance.now() - started).toFixed(0)} ms`)
  console.log(`  /global/health meanwhile: ${queryHealth}`)

  const times = []
  let matched = 0
  started = performance.now()
  for (let i = 0; i < requests; i++) {
    const query = new URLSearchParams({ status: 'active', district: districts[i % districts.length], search: words[i % words.length], limit: '50' })
    const t0 = performance.now()
    const answer = await request(agent, port, 'GET', `/zelvo/listings?${query}`)
    times.push(performance.now() - t0)
    if (answer.status !== 200) throw new Error(`list failed: ${answer.body}`)
    matched += JSON.parse(answer.body).total
  }
  const total = performance.now() - started
  times.sort((a, b) => a - b)
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))]
  console.log(`listings.list (status + district + search, 50 a page) over ${listings} listings, ${requests} requests:`)
  console.log(`  median ${at(0.5).toFixed(2)} ms, p99 ${at(0.99).toFixed(2)} ms, worst ${times.at(-1).toFixed(2)} ms`)
  console.log(`  ${(requests / (total / 1000)).toFixed(0)} requests/s; ${Math.round(matched / requests)} matches a request on average`)
  agent.destroy()
} finally {
  server.kill('SIGTERM')
  await new Promise((r) => server.once('exit', r))
  rmSync(state, { recursive: true, force: true })
}
