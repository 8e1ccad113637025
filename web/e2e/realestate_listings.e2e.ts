// The listings tab in the real window over the stand-in's seed data: paging, the category filter
// and a district and price filter handed over by a link, a listing's detail panel, an edit through
// the editor, a change made elsewhere arriving through the server's event, a suggested prompt, and
// a delete after its confirmation.
import { readdirSync, readFileSync } from 'node:fs'
import path from 'node:path'
import { By, until, type WebDriver, type WebElement } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { AppSession } from './harness'
import { painted } from './shell_probe/build_probe'
import { launchSignedIn, type SignedInKorth } from './signed_in'
import { serverCall } from './session_driving'

interface Row {
  code: string
  kind: string
  address: string
  price: string
  status: string
}

describe('listings tab', () => {
  let korth: SignedInKorth
  let app: AppSession
  let driver: WebDriver

  const server = (method: string, path: string, body?: unknown) => serverCall(korth.server, method, path, body) as Promise<any>
  const find = (css: string, timeout = 20_000) => driver.wait(until.elementLocated(By.css(css)), timeout)
  const text = (css: string) => driver.executeScript<string>(`return document.querySelector(arguments[0])?.textContent ?? ''`, css)
  const rows = () =>
    driver.executeScript<Row[]>(`return [...document.querySelectorAll('[data-slot="listing-row"]')].map((tr) => {
      const td = tr.querySelectorAll('td')
      return { code: td[0].textContent, kind: td[1].textContent, address: td[3].textContent, price: td[4].textContent, status: td[7].textContent }
    })`)
  const idle = () => driver.wait(async () => (await driver.findElements(By.css('[data-slot="loading"]'))).length === 0, 15_000)
  const navigate = (path: string) =>
    driver.executeScript(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))`, path)
  const rowOf = async (code: string): Promise<WebElement> => {
    for (const row of await driver.findElements(By.css('[data-slot="listing-row"]'))) {
      const cell = await row.findElement(By.css('td'))
      if ((await cell.getText()) === code) return cell
    }
    throw new Error(`no row ${code}`)
  }

  beforeAll(async () => {
    korth = await launchSignedIn()
    app = korth.app
    driver = app.driver
  }, 300_000)

  afterAll(async () => {
    await korth?.close()
  })

  it('pages through the seed data', async () => {
    await navigate('/realestate/listings')
    await find('[data-component="session-listings-tab"]')
    const active = (await server('GET', '/zelvo/listings?status=active&limit=1')).total as number
    await driver.wait(async () => (await rows()).length === 50, 20_000, 'the first page never showed')
    expect(await text('[data-slot="listings-count"]')).toBe(`${active} kết quả`)
    expect(await text('[data-slot="pager-text"]')).toBe(`1 / ${Math.ceil(active / 50)}`)
    const first = await rows()
    expect(first.every((r) => r.status === 'Đang bán')).toBe(true)
    await painted(driver)
    await app.screenshot('listings-tab')

    await (await find('[data-slot="pager-next"]')).click()
    await driver.wait(async () => (await text('[data-slot="pager-text"]')).startsWith('2 /'), 10_000)
    await idle()
    const second = await rows()
    expect(second).toHaveLength(50)
    expect(second.some((r) => first.some((f) => f.code === r.code))).toBe(false)
  })

  it('filters by district and price, and by category', async () => {
    await navigate('/realestate/listings?district=Qu%E1%BA%ADn%207&maxPrice=10000000000')
    await driver.wait(async () => (await text('[data-slot="incoming-filter"]')).includes('Quận 7, < 10 tỷ'), 10_000)
    await idle()
    const expected = await server(
      'GET',
      `/zelvo/listings?status=active&district=${encodeURIComponent('Quận 7')}&maxPrice=10000000000&limit=50`,
    )
    await driver.wait(async () => (await rows()).length === expected.data.length, 10_000)
    expect((await rows()).map((r) => r.code)).toEqual(expected.data.map((l: { code: string }) => l.code))
    expect((await rows()).every((r) => r.address.includes('Quận 7'))).toBe(true)
    expect(await text('[data-slot="listings-count"]')).toBe(`${expected.total} kết quả`)

    // Typed as a user picks from a closed drop-down list: the first letter of "Bán".
    await (await find('[data-slot="category-filter"]')).sendKeys('B')
    await driver.wait(async () => {
      const shown = await rows()
      return shown.length > 0 && shown.every((r) => r.kind === 'Bán')
    }, 10_000)
    await idle()
    const sale = await server(
      'GET',
      `/zelvo/listings?status=active&category=sale&district=${encodeURIComponent('Quận 7')}&maxPrice=10000000000&limit=50`,
    )
    expect((await rows()).map((r) => r.code)).toEqual(sale.data.map((l: { code: string }) => l.code))
    await painted(driver)
    await app.screenshot('listings-filtered')
  })

  it('opens a listing, edits it, and follows a change made elsewhere', async () => {
    const [first] = await rows()
    await (await rowOf(first.code)).click()
    const panel = await find('[data-component="listing-detail-panel"]')
    await driver.wait(until.elementTextContains(panel, first.code), 10_000)
    await find('[data-component="suggested-prompts"]')
    await painted(driver)
    await app.screenshot('listing-detail')

    await (await find('[data-slot="detail-edit"]')).click()
    const editor = await find('[data-component="listing-editor"] form')
    const price = await editor.findElement(By.css('input[name="price"]'))
    await price.clear()
    await price.sendKeys('4.2')
    await painted(driver)
    await app.screenshot('listing-editor')
    await (await editor.findElement(By.css('button[type="submit"]'))).click()
    await driver.wait(async () => (await driver.findElements(By.css('[data-component="listing-editor"]'))).length === 0, 10_000)
    await driver.wait(async () => (await text('[data-slot="detail-price"]')).includes('4.2 tỷ'), 10_000)
    await driver.wait(async () => (await rows()).find((r) => r.code === first.code)?.price === '4.2 tỷ', 10_000)
    const stored = await server('GET', `/zelvo/listings/${await idOf(first.code)}`)
    expect(stored.price).toBe(4_200_000_000)

    // Someone else (the agent, say) changes the same listing: the server's event refreshes both.
    await server('PUT', `/zelvo/listings/${stored.id}`, { price: 3_900_000_000 })
    await driver.wait(
      async () => (await text('[data-slot="detail-price"]')).includes('3.9 tỷ'),
      10_000,
      'the panel did not follow the event',
    )
    await driver.wait(
      async () => (await rows()).find((r) => r.code === first.code)?.price === '3.9 tỷ',
      10_000,
      'the table did not follow the event',
    )
    await painted(driver)
    await app.screenshot('listing-refreshed-by-event')
  })

  it("a suggested prompt becomes the conversation's unsent prompt", async () => {
    const code = await text('[data-slot="detail-code"]')
    const suggestion = await find('[data-component="suggested-prompts"] [data-slot="suggestion"]')
    await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', suggestion)
    await suggestion.click()
    // The Prompt context keeps the draft in the working directory's store file, beside the server's data.
    const { state } = (await (await fetch(`${korth.server.url}/path`)).json()) as { state: string }
    const message = `Tổng hợp thông tin về căn nhà ${code} (`
    const stored = () => {
      const folder = path.dirname(state)
      return readdirSync(folder)
        .filter((f) => f.endsWith('.dat'))
        .map((f) => readFileSync(path.join(folder, f), 'utf8'))
        .find((t) => t.includes(message))
    }
    await driver.wait(() => stored() !== undefined, 10_000, 'the draft was never stored')
    const values = Object.values(JSON.parse(stored()!) as Record<string, string>)
    const draft = JSON.parse(values.find((v) => v.includes(message))!) as { prompt: { type: string; content: string }[]; cursor: number }
    expect(draft.prompt).toHaveLength(1)
    expect(draft.prompt[0]).toMatchObject({ type: 'text', start: 0 })
    expect(draft.prompt[0].content.startsWith(message)).toBe(true)
    expect(draft.cursor).toBe(draft.prompt[0].content.length)
  })

  it('deletes a listing after its confirmation', async () => {
    const code = await text('[data-slot="detail-code"]')
    const before = await text('[data-slot="listings-count"]')
    await (await find('[data-slot="detail-delete"]')).click()
    const confirm = await find('[data-component="confirm-delete"]')
    expect(await confirm.getText()).toContain(`Bạn có chắc muốn xoá tin ${code}? Hành động này không thể hoàn tác.`)
    await painted(driver)
    await app.screenshot('listing-delete-confirm')
    await (await find('[data-slot="confirm-delete-button"]')).click()
    await driver.wait(async () => (await driver.findElements(By.css('[data-component="confirm-delete"]'))).length === 0, 10_000)
    expect(await driver.findElements(By.css('[data-component="listing-detail-panel"]'))).toHaveLength(0)
    await driver.wait(async () => !(await rows()).some((r) => r.code === code), 10_000)
    expect(Number.parseInt(await text('[data-slot="listings-count"]'))).toBe(Number.parseInt(before) - 1)
    expect(
      (await server('GET', `/zelvo/listings?search=${encodeURIComponent(code)}`)).data.some((l: { code: string }) => l.code === code),
    ).toBe(false)
  })

  async function idOf(code: string): Promise<number> {
    const page = await server('GET', `/zelvo/listings?status=&search=${encodeURIComponent(code)}&limit=1000`)
    return page.data.find((l: { code: string }) => l.code === code).id
  }
})
