// The customers tab in the real window over the stand-in's seed data: every customer although the
// server pages by 50, filters applied in the page without a request, a customer's detail panel, an
// edit saved with Enter, a change made elsewhere arriving through the server's event, and a save
// the server refuses; then the agent's real-estate tools drawn as their cards in a conversation, and
// the customer the agent updated seen changed in the tab.
import { By, Key, until, type WebDriver } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { AppSession } from './harness'
import { painted } from './shell_probe/build_probe'
import { clickAt, openSession, sendPrompt, serverCall, waitForScript } from './session_driving'
import { createSession, launchSignedIn, type SignedInKorth } from './signed_in'

interface Row {
  name: string
  budget: string
  readiness: string
  status: string
}

interface Customer {
  id: number
  name: string
  status: string
  readiness: string
  tags: Record<string, unknown>
}

describe('customers tab', () => {
  let korth: SignedInKorth
  let app: AppSession
  let driver: WebDriver

  const server = (method: string, path: string, body?: unknown) => serverCall(korth.server, method, path, body) as Promise<any>
  const everyone = async () => (await server('GET', '/zelvo/clients?limit=1000')).data as Customer[]
  const find = (css: string, timeout = 20_000) => driver.wait(until.elementLocated(By.css(css)), timeout)
  const gone = (css: string) => driver.wait(async () => (await driver.findElements(By.css(css))).length === 0, 10_000, `${css} stayed`)
  const text = (css: string) => driver.executeScript<string>(`return document.querySelector(arguments[0])?.textContent ?? ''`, css)
  const rows = () =>
    driver.executeScript<Row[]>(`return [...document.querySelectorAll('[data-slot="customer-row"]')].map((tr) => {
      const td = tr.querySelectorAll('td')
      return { name: td[0].firstElementChild.textContent, budget: td[2].textContent, readiness: td[3].textContent, status: td[4].textContent }
    })`)
  const idle = () => driver.wait(async () => (await driver.findElements(By.css('[data-slot="loading"]'))).length === 0, 15_000)
  const navigate = (path: string) =>
    driver.executeScript(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))`, path)
  /** The stand-in writes one line per request, which the host passes on to its own output. */
  const listRequests = () =>
    app
      .log()
      .split('\n')
      .filter((line) => line.includes('GET /zelvo/clients ')).length
  const clickRow = async (name: string) => {
    for (const row of await driver.findElements(By.css('[data-slot="customer-row"]'))) {
      const cell = await row.findElement(By.css('td div'))
      if ((await cell.getText()) === name) return cell.click()
    }
    throw new Error(`no row ${name}`)
  }

  beforeAll(async () => {
    // The requests the tab makes are counted in the server's log lines.
    korth = await launchSignedIn({ env: { ZELVO_LOG_REQUESTS: '1' } })
    app = korth.app
    driver = app.driver
  }, 300_000)

  afterAll(async () => {
    await korth?.close()
  })

  it('shows every customer although the server answers 50 by default', async () => {
    const all = await everyone()
    expect((await server('GET', '/zelvo/clients')).data.length).toBeLessThan(all.length)
    await navigate('/realestate/customers')
    await find('[data-component="session-customers-tab"]')
    await driver.wait(async () => (await rows()).length === all.length, 20_000, 'not every customer showed')
    expect(await text('[data-slot="customers-count"]')).toBe(`${all.length} khách hàng`)
    expect((await rows()).map((r) => r.name)).toEqual(all.map((c) => c.name))
    await idle()
    await painted(driver)
    await app.screenshot('customers-tab')
  })

  it('filters by status and readiness in the page, without a request', async () => {
    const all = await everyone()
    await driver.sleep(500)
    const before = listRequests()
    expect(before).toBeGreaterThan(0)

    // Typed as a user picks from a closed drop-down list: the first letter of "Mới".
    await (await find('[data-slot="status-filter"]')).sendKeys('M')
    const fresh = all.filter((c) => c.status === 'new')
    await driver.wait(async () => (await rows()).length === fresh.length, 5_000)
    expect(await text('[data-slot="customers-count"]')).toBe(`${fresh.length} khách hàng`)
    expect((await rows()).every((r) => r.status === 'Mới')).toBe(true)

    await (await find('[data-slot="readiness-filter"] option[value="hot"]')).click()
    const freshAndHot = fresh.filter((c) => c.readiness === 'hot')
    await driver.wait(async () => (await rows()).length === freshAndHot.length, 5_000)
    expect((await rows()).every((r) => r.readiness === '🔥 Hot' && r.status === 'Mới')).toBe(true)
    await painted(driver)
    await app.screenshot('customers-filtered')

    await (await find('[data-slot="status-filter"] option[value="all"]')).click()
    await (await find('[data-slot="readiness-filter"] option[value="all"]')).click()
    await driver.wait(async () => (await rows()).length === all.length, 5_000)
    await driver.sleep(500)
    expect(listRequests()).toBe(before)
  })

  it('edits a customer, saving with Enter, and follows a change made elsewhere', async () => {
    const [first] = await everyone()
    await clickRow(first.name)
    const panel = await find('[data-component="customer-detail-panel"]')
    await driver.wait(until.elementTextContains(panel, first.name), 10_000)
    await find('[data-component="suggested-prompts"]')
    await painted(driver)
    await app.screenshot('customer-detail')

    await (await find('[data-component="customer-detail-panel"] [data-slot="detail-edit"]')).click()
    const editor = await find('[data-component="customer-editor"] form')
    const most = await editor.findElement(By.css('input[name="budget_max"]'))
    await most.clear()
    await most.sendKeys('7.3')
    const least = await editor.findElement(By.css('input[name="budget_min"]'))
    await least.clear()
    await least.sendKeys('2.1')
    await painted(driver)
    await app.screenshot('customer-editor')
    await least.sendKeys(Key.ENTER)
    await gone('[data-component="customer-editor"]')
    await driver.wait(async () => (await text('[data-slot="detail-budget-amount"]')) === '2.1 tỷ - 7.3 tỷ', 10_000)
    await driver.wait(async () => (await rows()).find((r) => r.name === first.name)?.budget === '2.1-7.3 tỷ', 10_000)
    const stored = await server('GET', `/zelvo/clients/${first.id}`)
    expect(stored.tags.budget).toMatchObject({ min: 2_100_000_000, max: 7_300_000_000 })

    // Someone else (the agent, say) changes the same customer: the server's event refreshes both.
    await server('PUT', `/zelvo/clients/${first.id}`, { name: `${first.name} (VIP)`, readiness: 'hot' })
    await driver.wait(
      async () => (await text('[data-slot="detail-name"]')) === `${first.name} (VIP)`,
      10_000,
      'the panel did not follow the event',
    )
    expect(await text('[data-slot="detail-readiness"]')).toBe('🔥 Hot')
    await driver.wait(async () => (await rows()).some((r) => r.name === `${first.name} (VIP)` && r.readiness === '🔥 Hot'), 10_000)
    await painted(driver)
    await app.screenshot('customer-refreshed-by-event')
  })

  it('keeps the editor open with the server message when the save is refused', async () => {
    const name = await text('[data-slot="detail-name"]')
    const id = (await everyone()).find((c) => c.name === name)!.id
    await (await find('[data-component="customer-detail-panel"] [data-slot="detail-edit"]')).click()
    const editor = await find('[data-component="customer-editor"] form')
    const phone = await editor.findElement(By.css('input[name="phone"]'))
    await phone.clear()
    await phone.sendKeys('0912 345 678')
    await server('DELETE', `/zelvo/clients/${id}`)
    await (await editor.findElement(By.css('button[type="submit"]'))).click()
    const error = await find('[data-component="customer-editor"] [data-slot="editor-error"]')
    expect(await error.getText()).toBe(`Customer ${id} does not exist. They may have been deleted.`)
    expect(await phone.getAttribute('value')).toBe('0912 345 678')
    expect(await (await editor.findElement(By.css('button[type="submit"]'))).isEnabled()).toBe(true)
    await painted(driver)
    await app.screenshot('customer-save-refused')
  })
  it('draws the four real-estate tools of the agent as cards, and the customer it updated shows changed in the tab', async () => {
    // The editor the refused save left open is given up first.
    if ((await driver.findElements(By.css('[data-component="customer-editor"]'))).length > 0) {
      await driver.actions().sendKeys(Key.ESCAPE).perform()
      await gone('[data-component="customer-editor"]')
    }
    const before = await everyone()
    const { id: session } = await createSession(korth.server, 'Kho hàng')
    await openSession(driver, session)
    await sendPrompt(korth.server, session, 'Phân tích kho hàng và khách mới #realestate')
    const TURN = '[data-slot="session-turn-wrapper"][data-last="true"]'
    // An idle turn closes its steps: opened again with the real mouse once the work is done.
    await driver.wait(async () => !(await server('GET', '/session/status'))[session], 60_000, 'the agent never finished')
    await waitForScript(
      driver,
      `const turn = document.querySelector('${TURN}'); return !!turn?.querySelector('[data-slot="session-turn-collapsible-trigger-content"]') && !turn.querySelector('[data-component="spinner"]')`,
      'the page never showed the finished turn',
      30_000,
    )
    if (
      !(await driver.executeScript<boolean>(
        `return !!document.querySelector('${TURN} [data-slot="session-turn-collapsible-content-inner"]')`,
      ))
    )
      await clickAt(app, `${TURN} [data-slot="session-turn-collapsible-trigger-content"]`)
    const tools = ['database', 'listing', 'client', 'match']
    for (const tool of tools) {
      await waitForScript(
        driver,
        `return !!document.querySelector('${TURN} [data-component="tool-trigger"][data-tool="${tool}"]')`,
        `no ${tool} card`,
        10_000,
      )
      await clickAt(app, `${TURN} [data-component="tool-trigger"][data-tool="${tool}"]`)
    }
    const cards = await waitForScript<{ tool: string; title: string; subtitle: string; sql: string; table: boolean }[]>(
      driver,
      `const cards = arguments[0].map((tool) => {
         const trigger = document.querySelector('${TURN} [data-component="tool-trigger"][data-tool="' + tool + '"]')
         const card = trigger.closest('[data-component="collapsible"]')
         const q = (css) => card.querySelector(css)?.textContent ?? ''
         return { tool, title: q('[data-slot="basic-tool-tool-title"]'), subtitle: q('[data-slot="basic-tool-tool-subtitle"]'),
                  sql: q('[data-component="tool-output"] pre'), table: !!card.querySelector('[data-component="tool-output"] [data-component="markdown"] table') }
       })
       return cards.every((c) => c.table) && cards`,
      'not every card drew its table',
      20_000,
      tools,
    )
    const after = await everyone()
    const updated = after.find((c) => before.find((b) => b.id === c.id)?.status === 'new' && c.status === 'negotiating')!
    expect(updated).toBeDefined()
    const listingCode = cards[1].subtitle
    expect(cards.map((c) => [c.title, c.subtitle])).toEqual([
      ['Phân tích', 'Số tin đang bán theo quận'],
      ['Kho hàng', listingCode],
      ['Khách hàng', updated.name],
      ['Matching', updated.name],
    ])
    expect(listingCode).not.toBe('Listing')
    // The query names its table in backticks; they stay inside the sql block.
    expect(cards[0].sql).toContain('FROM `listing`')
    await driver.executeScript(
      `document.querySelector('${TURN} [data-component="tool-trigger"][data-tool="database"]').scrollIntoView({ block: 'start' })`,
    )
    await painted(driver)
    await app.screenshot('realestate-tool-cards')
    await driver.executeScript(
      `document.querySelector('${TURN} [data-component="tool-trigger"][data-tool="match"]').scrollIntoView({ block: 'start' })`,
    )
    await painted(driver)
    await app.screenshot('realestate-tool-cards-match')

    await navigate('/realestate/customers')
    await find('[data-component="session-customers-tab"]')
    await driver.wait(
      async () => (await rows()).some((r) => r.name === updated.name && r.status === 'Đang thương lượng' && r.readiness === '🔥 Hot'),
      20_000,
      'the updated customer did not show changed',
    )
    await clickRow(updated.name)
    const panel = await find('[data-component="customer-detail-panel"]')
    await driver.wait(until.elementTextContains(panel, updated.name), 10_000)
    await painted(driver)
    await app.screenshot('customer-updated-by-agent')
  })
})
