// The customers tab in a session's side panel in the real window (WebKitGTK, the app's own renderer:
// DMA-BUF off) over 5,000 customers, against its floor: the same 5,000 customers as a plain HTML
// table in a bare WebKitGTK window (korth-bench-floor) on a display of its own. Rounds of the two
// are interleaved, since the machine is shared. It prints the time from opening the tab to the
// table painted and the floor's time to its table painted, their medians and ratio, the web
// processes' memory (PSS) of both, the time from a filter change to the table repainted, and the
// machine's load. Figures only; nothing here fails on a slow result.
import { spawn } from 'node:child_process'
import { createRequire } from 'node:module'
import os from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import type { WebDriver } from 'selenium-webdriver'
import { usersEngine } from '../../web/e2e/harness'
import { openSessionWithPanel } from '../../web/e2e/side_panel_driving'
import { launchSignedIn } from '../../web/e2e/signed_in'
import { formatBudgetRange } from '../../web/realestate/format'
import { clientStatusLabel, readinessBadge } from '../../web/realestate/labels'
import type { Client } from '../../web/realestate/types'
import { loadavg, webPss, webProcesses, webProcessesOnDisplay } from './processes'
import { closeTabScript, openTabScript } from './side_panel_tabs'
import { freePort, startXvfb, waitListening } from '../window_helpers.mjs'

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]
const TARGET = 5000
const statuses = ['new', 'active', 'negotiating', 'closed_won', 'closed_lost', 'inactive']
const readiness = ['cold', 'warm', 'hot']
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')

/** The customers as a plain HTML table with the tab's columns and texts, nothing else. */
function plainTable(clients: Client[]): string {
  const escape = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;')
  const rows = clients.map((c) => {
    const tags = (c.tags ?? {}) as Record<string, any>
    const interactions = Array.isArray(tags.interactions) ? tags.interactions.length : 0
    return `<tr><td><div>${escape(c.name)}</div><div>${escape(typeof tags.source?.channel === 'string' ? tags.source.channel : '')}</div></td><td>${escape(c.phone ?? '—')}</td><td>${escape(formatBudgetRange(tags.budget))}</td><td><span>${escape(readinessBadge(c.readiness)[0])}</span></td><td><span></span>${escape(clientStatusLabel(c.status))}</td><td>${interactions}</td></tr>`
  })
  return `<table><thead><tr><th>Tên</th><th>SĐT</th><th>Ngân sách</th><th>Độ nóng</th><th>Trạng thái</th><th>Tương tác</th></tr></thead><tbody>${rows.join('')}</tbody></table>`
}

/** A bare WebKitGTK window (the start-up benchmark's floor) on a private display, driven by WebDriver. */
async function startFloor() {
  const require = createRequire(path.join(repo, 'web/package.json'))
  const { Capabilities, WebDriver } = require('selenium-webdriver') as typeof import('selenium-webdriver')
  const http = require('selenium-webdriver/http') as typeof import('selenium-webdriver/http')
  const x = await startXvfb()
  const port = await freePort()
  const env: NodeJS.ProcessEnv = { ...process.env, DISPLAY: x.display, WAYLAND_DISPLAY: '' }
  delete env.WEBKIT_DISABLE_DMABUF_RENDERER // the floor turns it off itself, as the app does
  const driverProc = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore', detached: true, env })
  await waitListening(port)
  const caps = new Capabilities()
  caps.set('browserName', 'Korth floor')
  caps.set('webkitgtk:browserOptions', { binary: path.join(repo, 'build/bin/korth-bench-floor'), args: ['--automation'] })
  const driver: WebDriver = await WebDriver.createSession(new http.Executor(new http.HttpClient(`http://127.0.0.1:${port}`)), caps)
  await driver.manage().setTimeouts({ script: 120_000 })
  return {
    driver,
    processes: () => webProcessesOnDisplay(x.display),
    async close() {
      await driver.quit().catch(() => {})
      for (const pid of [driverProc.pid!, x.proc.pid as number]) {
        try {
          process.kill(-pid, 'SIGKILL')
        } catch {
          /* gone */
        }
      }
    },
  }
}

/** Insert the plain table and wait for it painted (two frames after it is in the document). */
const PAINT_PLAIN = `
  const [html, done] = arguments
  document.body.innerHTML = ''
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const start = performance.now()
    document.body.innerHTML = html
    requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)))
  }))`

/** Open the customers tab and wait until every customer is counted and the rows in view are painted. */
const OPEN_TAB = `
  const [total, done] = arguments
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const start = performance.now()
    ${openTabScript('customers')}
    const look = () => {
      const count = document.querySelector('[data-slot="customers-count"]')?.textContent
      if (count === total + ' khách hàng' && !document.querySelector('[data-slot="loading"]') && document.querySelector('[data-slot="customer-row"]'))
        requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)))
      else requestAnimationFrame(look)
    }
    look()
  }))`

const CHANGE_FILTER = `
  const [slot, value, done] = arguments
  const select = document.querySelector('[data-slot="' + slot + '"]')
  const count = () => document.querySelector('[data-slot="customers-count"]').textContent
  const before = count()
  const start = performance.now()
  select.value = value
  select.dispatchEvent(new Event('change', { bubbles: true }))
  // The page applies a filter at once, in the change's own task; painting it takes the next frames.
  const handled = performance.now() - start
  const look = () => {
    if (count() !== before && (count().startsWith('0 ') || document.querySelector('[data-slot="customer-row"]')))
      requestAnimationFrame(() => requestAnimationFrame(() => done([handled, performance.now() - start])))
    else requestAnimationFrame(look)
  }
  look()`

export async function run(rounds = 7) {
  const startLoad = loadavg()
  const korth = await launchSignedIn({ env: usersEngine })
  const { driver } = korth.app
  const floor = await startFloor()
  const headers = { 'content-type': 'application/json', 'x-quenra-directory': encodeURIComponent(korth.server.directory) }
  try {
    await driver.manage().setTimeouts({ script: 120_000 })
    const seeded = (await (await fetch(`${korth.server.url}/zelvo/clients?limit=1`, { headers })).json()).total as number
    for (let i = seeded; i < TARGET; i += 50) {
      await Promise.all(
        Array.from({ length: Math.min(50, TARGET - i) }, (_, k) => {
          const n = i + k
          const body = {
            name: `Khách thử ${n}`,
            phone: `09${String(10_000_000 + n)}`,
            status: statuses[n % statuses.length],
            readiness: readiness[n % readiness.length],
            tags: {
              category: n % 3 ? 'buy' : 'rent',
              budget: { min: 1_000_000_000 + n * 1_000_000, max: 2_000_000_000 + n * 1_000_000 },
              source: { channel: 'zalo' },
            },
          }
          return fetch(`${korth.server.url}/zelvo/clients`, { method: 'POST', headers, body: JSON.stringify(body) }).then((r) => r.text())
        }),
      )
    }
    const clients: Client[] = []
    for (let page: Client[] = []; clients.length === 0 || page.length > 0;) {
      page = (await (await fetch(`${korth.server.url}/zelvo/clients?limit=1000&offset=${clients.length}`, { headers })).json()).data ?? []
      clients.push(...page)
    }
    const total = clients.length
    const html = plainTable(clients)
    await openSessionWithPanel(korth, 'Khách hàng')

    // A first open of each loads the tab's code and warms the engine; it is not counted.
    const opens: number[] = []
    const plains: number[] = []
    for (let i = 0; i < rounds + 1; i++) {
      const plain = await floor.driver.executeAsyncScript<number>(PAINT_PLAIN, html)
      await driver.executeScript(closeTabScript('customers'))
      const open = await driver.executeAsyncScript<number>(OPEN_TAB, total)
      if (i === 0) continue
      plains.push(plain)
      opens.push(open)
    }
    const appMemory = await webPss(() => webProcesses(path.dirname(korth.dataDir)))
    const floorMemory = await webPss(floor.processes)

    // From everyone to one status and back, and a readiness on top: each change repaints the table.
    const steps: [string, string][] = [
      ['status-filter', 'active'],
      ['readiness-filter', 'hot'],
      ['readiness-filter', 'all'],
      ['status-filter', 'all'],
    ]
    const handled: number[] = []
    const changes: number[] = []
    for (let i = 0; i < rounds; i++)
      for (const [slot, value] of steps) {
        const [script, painted] = await driver.executeAsyncScript<[number, number]>(CHANGE_FILTER, slot, value)
        handled.push(script)
        changes.push(painted)
      }
    // For scale: two frames of the window with nothing to do, and with only the count's text changed.
    const frames: number[] = []
    const textChanges: number[] = []
    for (let i = 0; i < rounds; i++) {
      frames.push(
        await driver.executeAsyncScript<number>(
          `const done = arguments[0]; const start = performance.now(); requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)))`,
        ),
      )
      textChanges.push(
        await driver.executeAsyncScript<number>(
          `const done = arguments[0]; const count = document.querySelector('[data-slot="customers-count"]'); const start = performance.now()
           count.textContent = count.textContent + ' '
           requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)))`,
        ),
      )
    }

    const ms = (x: number) => `${x.toFixed(0)} ms`
    console.log(
      `customers tab over ${total} customers in a session's side panel, WebKitGTK under Xvfb, DMA-BUF renderer off (the app's own set-up)`,
    )
    console.log(`  ${os.cpus().length} cores, load average ${startLoad} at the start, ${loadavg()} at the end`)
    console.log(
      `  floor: the same customers as a plain HTML table in a bare WebKitGTK window (korth-bench-floor), ${rounds} rounds interleaved`,
    )
    console.log(`    table inserted → painted: median ${ms(median(plains))}, worst ${ms(Math.max(...plains))}`)
    console.log(`  Korth: open the tab → every customer counted and the rows in view painted`)
    console.log(`    median ${ms(median(opens))}, worst ${ms(Math.max(...opens))}`)
    console.log(`  ratio Korth / floor (medians): ${(median(opens) / median(plains)).toFixed(2)}`)
    console.log(
      `  web process memory (PSS): Korth ${appMemory.mib.toFixed(0)} MiB with the tab open, floor ${floorMemory.mib.toFixed(0)} MiB with the table`,
    )
    console.log(`  filter change (${changes.length} changes):`)
    console.log(`    → table updated in the page: median ${ms(median(handled))}, worst ${ms(Math.max(...handled))}`)
    console.log(`    → table repainted (two frames later): median ${ms(median(changes))}, worst ${ms(Math.max(...changes))}`)
    console.log(
      `    for scale, two frames of the window: with nothing to do ${ms(median(frames))}, with the count's text changed ${ms(median(textChanges))} (medians)`,
    )
  } finally {
    await floor.close()
    await korth.close()
  }
}
