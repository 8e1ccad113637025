// The listings tab in a session's side panel in the real window (WebKitGTK): time from opening the tab to its first page
// painted, and from a change sent to the server to the refreshed row painted (the server's event,
// the refetch and the redraw). Figures only; nothing here fails on a slow result.
import { openSessionWithPanel } from '../../web/e2e/side_panel_driving'
import { usersEngine } from '../../web/e2e/harness'
import { launchSignedIn } from '../../web/e2e/signed_in'
import { closeTabScript, openTabScript } from './side_panel_tabs'

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]

export async function run(rounds = 10) {
  // The web engine as the app sets it up for its users: DMA-BUF renderer off.
  const korth = await launchSignedIn({ env: usersEngine })
  const { driver } = korth.app
  try {
    await openSessionWithPanel(korth, 'Kho hàng')
    const opens: number[] = []
    for (let i = 0; i < rounds + 1; i++) {
      await driver.executeScript(closeTabScript('listings'))
      const ms = await driver.executeAsyncScript<number>(`
        const done = arguments[arguments.length - 1]
        requestAnimationFrame(() => requestAnimationFrame(() => {
          const start = performance.now()
          ${openTabScript('listings')}
          const look = () => {
            if (document.querySelectorAll('[data-slot="listing-row"]').length > 0)
              requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)))
            else requestAnimationFrame(look)
          }
          look()
        }))`)
      if (i > 0) opens.push(ms) // the first open also loads the tab's code
    }

    const page = await (
      await fetch(`${korth.server.url}/zelvo/listings?status=active&limit=1`, {
        headers: { 'x-quenra-directory': encodeURIComponent(korth.server.directory) },
      })
    ).json()
    const listing = page.data[0]
    const refreshes: number[] = []
    for (let i = 0; i < rounds; i++) {
      if (i % 9 === 0 && i > 0)
        await (
          await fetch(`${korth.server.url}/zelvo/listings/${listing.id}`, {
            method: 'PUT',
            headers: { 'content-type': 'application/json', 'x-quenra-directory': encodeURIComponent(korth.server.directory) },
            body: JSON.stringify({ price: 1 }),
          })
        ).text()
      // 3.1 tỷ, 3.2 tỷ, ...: never a whole number of tỷ, which would be written without a decimal.
      const price = 3_000_000_000 + ((i % 9) + 1) * 100_000_000
      const expected = `${(price / 1e9).toFixed(1)} tỷ`
      const ms = await driver.executeAsyncScript<number>(
        `
        const [url, directory, id, price, expected, code, done] = arguments
        const cell = () => [...document.querySelectorAll('[data-slot="listing-row"]')].find((r) => r.cells[0].textContent === code)?.cells[4]
        const start = performance.now()
        const look = () => {
          if (cell()?.textContent === expected) requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)))
          else requestAnimationFrame(look)
        }
        fetch(url + '/zelvo/listings/' + id, { method: 'PUT', headers: { 'content-type': 'application/json', 'x-quenra-directory': encodeURIComponent(directory) }, body: JSON.stringify({ price }) })
          .then((r) => r.ok ? look() : r.text().then((t) => done('refused: ' + t)), (e) => done('failed: ' + e))`,
        korth.server.url,
        korth.server.directory,
        listing.id,
        price,
        expected,
        listing.code,
      )
      if (typeof ms !== 'number')
        throw new Error(
          `the change was not sent: ${ms}; rows: ${await driver.executeScript('return document.querySelectorAll(\'[data-slot="listing-row"]\').length')}`,
        )
      refreshes.push(ms)
    }
    console.log(`listings tab, ${rounds} rounds each, in WebKitGTK:`)
    console.log(`  open → first page painted: median ${median(opens).toFixed(0)} ms, worst ${Math.max(...opens).toFixed(0)} ms`)
    console.log(
      `  change sent → event → refreshed row painted: median ${median(refreshes).toFixed(0)} ms, worst ${Math.max(...refreshes).toFixed(0)} ms`,
    )
  } finally {
    await korth.close()
  }
}
