// The customers tab in the real window (WebKitGTK) over 5,000 customers: time from opening the tab
// to every row painted, and from a filter change to the filtered table painted. Figures only;
// nothing here fails on a slow result.
import { launchSignedIn } from '../../web/e2e/signed_in'

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]
const TARGET = 5000
const statuses = ['new', 'active', 'negotiating', 'closed_won', 'closed_lost', 'inactive']
const readiness = ['cold', 'warm', 'hot']

export async function run(rounds = 10) {
  const korth = await launchSignedIn()
  const { driver } = korth.app
  const headers = { 'content-type': 'application/json', 'x-quenra-directory': encodeURIComponent(korth.server.directory) }
  try {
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
    const total = (await (await fetch(`${korth.server.url}/zelvo/clients?limit=1`, { headers })).json()).total as number

    const opens: number[] = []
    for (let i = 0; i < rounds + 1; i++) {
      const ms = await driver.executeAsyncScript<number>(
        `
        const [total, done] = arguments
        const go = (path) => { history.pushState({}, '', path); dispatchEvent(new PopStateEvent('popstate')) }
        go('/session')
        requestAnimationFrame(() => requestAnimationFrame(() => {
          const start = performance.now()
          go('/realestate/customers')
          const look = () => {
            if (document.querySelectorAll('[data-slot="customer-row"]').length === total)
              requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)))
            else requestAnimationFrame(look)
          }
          look()
        }))`,
        total,
      )
      if (i > 0) opens.push(ms) // the first open also loads the route's code
    }

    // From everyone to one status and back, and a readiness on top: each change repaints the table.
    const steps: [string, string][] = [
      ['status-filter', 'active'],
      ['readiness-filter', 'hot'],
      ['readiness-filter', 'all'],
      ['status-filter', 'all'],
    ]
    const changes: number[] = []
    for (let i = 0; i < rounds; i++) {
      for (const [slot, value] of steps) {
        const ms = await driver.executeAsyncScript<number>(
          `
          const [slot, value, done] = arguments
          const select = document.querySelector('[data-slot="' + slot + '"]')
          const count = () => document.querySelector('[data-slot="customers-count"]').textContent
          const rows = () => document.querySelectorAll('[data-slot="customer-row"]').length
          const before = count()
          const start = performance.now()
          select.value = value
          select.dispatchEvent(new Event('change', { bubbles: true }))
          const look = () => {
            if (count() !== before && rows() === Number.parseInt(count()))
              requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)))
            else requestAnimationFrame(look)
          }
          look()`,
          slot,
          value,
        )
        changes.push(ms)
      }
    }
    console.log(`customers tab over ${total} customers, in WebKitGTK:`)
    console.log(
      `  open → every row painted (${rounds} rounds): median ${median(opens).toFixed(0)} ms, worst ${Math.max(...opens).toFixed(0)} ms`,
    )
    console.log(
      `  filter change → table repainted (${changes.length} changes): median ${median(changes).toFixed(0)} ms, worst ${Math.max(...changes).toFixed(0)} ms`,
    )
  } finally {
    await korth.close()
  }
}
