// The listings and customers tabs where users meet them: in the side panel of an open session, over
// the stand-in's seed data, driven with the real pointer, wheel and keys at 1600×1000 and 1280×800.
// Listings: paging and the category filter, a table whose needed columns fit the panel, a listing's
// detail panel, an edit saved with a click on "Lưu" after wheel scrolling the editor, a price typed
// with a decimal comma and one the editor cannot read whole, a change made elsewhere arriving through
// the server's event, a suggested prompt and a delete. Customers: every customer, filters applied in
// the page, the detail panel's labels and times, an edit saved the same way, a budget typed with
// decimal commas, a refused save, the agent's tool cards; and both tabs' labels and the settings
// switches in Nord dark.
import { readdirSync, readFileSync } from 'node:fs'
import path from 'node:path'
import { By, until, type WebDriver } from 'selenium-webdriver'
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { displayShot, PATIENT, sendX, type AppSession } from './harness'
import { countPixels, type Rect } from './map_helpers'
import {
  clickAt,
  openCard,
  painted,
  openSession,
  sendPrompt,
  serverCall,
  waitForScript,
  LAST_TURN,
  openLastTurnSteps,
} from './session_driving'
import {
  boxOf,
  openSessionWithPanel,
  openTab,
  pointAt,
  press,
  pressAsIs,
  pressField,
  reachable,
  wheel,
  windowSize,
} from './side_panel_driving'
import { createSession, launchSignedIn, type SignedInKorth } from './signed_in'

interface ListingRow {
  code: string
  kind: string
  address: string
  price: string
  status: string
}

interface CustomerRow {
  name: string
  channel: string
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

describe('real-estate tabs in the side panel', () => {
  let korth: SignedInKorth
  let app: AppSession
  let driver: WebDriver

  const server = (method: string, path: string, body?: unknown) => serverCall(korth.server, method, path, body) as Promise<any>
  const find = (css: string, timeout = PATIENT) => driver.wait(until.elementLocated(By.css(css)), timeout)
  const gone = (css: string) => driver.wait(async () => (await driver.findElements(By.css(css))).length === 0, PATIENT, `${css} stayed`)
  const text = (css: string) => driver.executeScript<string>(`return document.querySelector(arguments[0])?.textContent ?? ''`, css)
  const idle = () => driver.wait(async () => (await driver.findElements(By.css('[data-slot="loading"]'))).length === 0, PATIENT)
  const listingRows = () =>
    driver.executeScript<ListingRow[]>(`return [...document.querySelectorAll('[data-slot="listing-row"]')].map((tr) => {
      const td = tr.querySelectorAll('td')
      return { code: td[0].textContent, kind: td[1].textContent, address: td[3].textContent, price: td[4].textContent, status: td[7].textContent }
    })`)
  const customerRows = () =>
    driver.executeScript<CustomerRow[]>(`return [...document.querySelectorAll('[data-slot="customer-row"]')].map((tr) => {
      const td = tr.querySelectorAll('td')
      return { name: td[0].firstElementChild.textContent, channel: td[0].querySelector('[data-slot="customer-channel"]')?.textContent ?? '',
               budget: td[2].textContent, readiness: td[3].textContent, status: td[4].textContent }
    })`)
  const everyone = async () => (await server('GET', '/zelvo/clients?limit=1000')).data as Customer[]
  /** The row's index among the rows of the table, found by the text of its first cell. */
  const rowIndex = (slot: string, first: string) =>
    driver.executeScript<number>(
      `return [...document.querySelectorAll('[data-slot="${slot}"]')].findIndex((tr) => tr.querySelector('td').firstChild.textContent === arguments[0])`,
      first,
    )
  /** The index of the editor's "+" button with this text. */
  const addFieldIndex = (label: string) =>
    driver.executeScript<number>(
      `return [...document.querySelectorAll('[data-slot="add-field"]')].findIndex((b) => b.textContent === arguments[0])`,
      label,
    )
  /** The stand-in writes one line per request, which the host passes on to its own output. */
  const clientListRequests = () =>
    app
      .log()
      .split('\n')
      .filter((line) => line.includes('GET /zelvo/clients ')).length

  /** Replaces what a field holds with keys typed into it, once they have all reached it. */
  async function retype(field: string, typed: string) {
    await pressField(app, field)
    sendX(app, 'key', 'ctrl+a')
    sendX(app, 'type', '--delay', '20', typed)
    await driver.wait(
      async () => (await driver.findElement(By.css(field)).getAttribute('value')) === typed,
      PATIENT,
      'the typing did not reach the field',
    )
  }

  /** What an editor's field says under itself about what it will store; empty when it says nothing. */
  const fieldNote = (field: string) =>
    driver.executeScript<string>(
      `return document.querySelector(arguments[0])?.closest('[data-component="input"]')?.querySelector('[data-slot="input-error"]')?.textContent ?? ''`,
      field,
    )

  /**
   * Opens the editor from the detail panel, types into one of its fields, turns the wheel over the
   * form down to its end and clicks "Lưu" where it is: the footer must be in view and under the
   * pointer without anything but the wheel.
   */
  async function saveWithTheMouse(editor: string, field: string, typed: string, shot: string) {
    await press(app, '[data-slot="detail-edit"]')
    await find(`${editor} form input[name="${field}"]`)
    await retype(`${editor} input[name="${field}"]`, typed)
    await wheel(app, `${editor} form`, 40)
    // The wheel takes the fields to their end (where they are taller than the dialog), smoothly.
    const atEnd = `const scroller = [arguments[0], ...arguments[0].querySelectorAll('*')].find((e) => e.scrollHeight > e.clientHeight + 1 && getComputedStyle(e).overflowY === 'auto')
       return !scroller || scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 2`
    const form = await driver.findElement(By.css(`${editor} form`))
    await driver.wait(() => driver.executeScript<boolean>(atEnd, form), PATIENT, 'the wheel did not reach the end of the fields')
    const save = `${editor} button[type="submit"]`
    expect(await reachable(driver, save), '"Lưu" is not under the pointer after the wheel').toBe(true)
    await painted(driver)
    await app.screenshot(shot)
    await pressAsIs(app, save)
    await gone(editor)
  }

  /** The listings tab at 1600×1000 once its rows are in: the first row and its listing's id. */
  async function firstListing() {
    await windowSize(driver, 1600, 1000)
    await openTab(app, 'listings')
    await driver.wait(async () => (await listingRows()).length > 0, PATIENT, 'no listings showed')
    await idle()
    const [first] = await listingRows()
    return { first, id: await listingId(first.code) }
  }

  /** Opens the detail panel of the listing in the row with this code. */
  async function openListing(code: string) {
    await press(app, '[data-slot="listing-row"]', await rowIndex('listing-row', code))
    await driver.wait(until.elementTextContains(await find('[data-component="listing-detail-panel"]'), code), PATIENT)
  }

  /** What a test before may have left open (a failed one included) is closed first. */
  beforeEach(async () => {
    const dialogs = async () => (await driver.findElements(By.css('[data-component="dialog"]'))).length
    for (let open = await dialogs(); open > 0; open = await dialogs()) {
      sendX(app, 'key', 'Escape')
      await driver.wait(async () => (await dialogs()) < open, PATIENT, 'Escape closed no dialog')
    }
    for (const close of await driver.findElements(By.css('[data-slot="detail-close"]'))) await close.click()
  })

  beforeAll(async () => {
    // The requests the customers tab makes are counted in the server's log lines.
    korth = await launchSignedIn({ env: { ZELVO_LOG_REQUESTS: '1' } })
    app = korth.app
    driver = app.driver
    await windowSize(driver, 1600, 1000)
    await openSessionWithPanel(korth, 'Kho hàng trong bảng bên')
  }, 300_000)

  afterAll(async () => {
    await korth?.close()
  })

  it('opens the listings from the side panel, pages through them and filters by category', async () => {
    await openTab(app, 'listings')
    const active = (await server('GET', '/zelvo/listings?status=active&limit=1')).total as number
    await driver.wait(async () => (await listingRows()).length === 50, PATIENT, 'the first page never showed')
    expect(await text('[data-slot="listings-count"]')).toBe(`${active} kết quả`)
    expect(await text('[data-slot="pager-text"]')).toBe(`1 / ${Math.ceil(active / 50)}`)
    const first = await listingRows()
    expect(first.every((r) => r.status === 'Đang bán')).toBe(true)
    await painted(driver)
    await app.screenshot('listings-tab')

    await press(app, '[data-slot="pager-next"]')
    await driver.wait(async () => (await text('[data-slot="pager-text"]')).startsWith('2 /'), PATIENT)
    await idle()
    const second = await listingRows()
    expect(second).toHaveLength(50)
    expect(second.some((r) => first.some((f) => f.code === r.code))).toBe(false)

    // Typed as a user picks from a closed drop-down list: the first letter of "Bán".
    await (await find('[data-slot="category-filter"]')).sendKeys('B')
    await driver.wait(async () => {
      const shown = await listingRows()
      return shown.length > 0 && shown.every((r) => r.kind === 'Bán')
    }, PATIENT)
    await idle()
    const sale = await server('GET', `/zelvo/listings?status=active&category=sale&limit=50`)
    expect((await listingRows()).map((r) => r.code)).toEqual(sale.data.map((l: { code: string }) => l.code))
    expect(await text('[data-slot="pager-text"]')).toMatch(/^1 \//)
  })

  it('shows code, kind, price, area and status of every row at 1280×800, and the rest by scrolling the table', async () => {
    await windowSize(driver, 1280, 800)
    await idle()
    const columns = ['Code', 'Loại', 'Giá', 'DT', 'Trạng thái']
    const inView = () =>
      driver.executeScript<Record<string, boolean>>(
        `const box = document.querySelector('[data-component="session-listings-tab"] div:has(> table)').getBoundingClientRect()
         const seen = {}
         for (const th of document.querySelectorAll('[data-component="session-listings-tab"] thead th')) {
           const r = th.getBoundingClientRect()
           const x = r.x + r.width / 2, y = document.querySelector('[data-slot="listing-row"]').getBoundingClientRect().y + 4
           const at = document.elementFromPoint(x, y)
           seen[th.textContent.trim()] = r.x >= box.x - 1 && r.right <= box.right + 1 && !!at?.closest('[data-slot="listing-row"]')
         }
         return seen`,
      )
    // The edge columns turn sticky once the table has measured that it overflows, and the rows move
    // under them a frame after a sideways scroll: wait for that, then say which column is missing.
    const settled = async () => {
      let seen: Record<string, boolean> = {}
      await driver
        .wait(async () => {
          seen = await inView()
          return columns.every((column) => seen[column])
        }, PATIENT)
        .catch(() => undefined)
      return seen
    }
    const shown = await settled()
    for (const column of columns) expect(shown[column], `${column} at 1280×800`).toBe(true)
    await painted(driver)
    await app.screenshot('listings-tab-1280x800')
    // The address and the rest are reached by turning the wheel sideways over the table.
    await pointAt1('[data-component="session-listings-tab"] div:has(> table)')
    sendX(app, 'click', '--repeat', '10', '--delay', '30', '7')
    await driver.wait(
      () =>
        driver.executeScript<boolean>(
          `return document.querySelector('[data-component="session-listings-tab"] div:has(> table)').scrollLeft > 0`,
        ),
      PATIENT,
      'the table did not scroll sideways',
    )
    const after = await settled()
    for (const column of columns) expect(after[column], `${column} after scrolling`).toBe(true)
  })

  it('lines the header cells up with their columns after each resize of the window, at 1270×800 and maximised', async () => {
    /** The columns whose header cell and first drawn row's cell do not share their left and right edges. */
    const misaligned = (tab: string) =>
      driver.executeScript<string[]>(
        `const tab = document.querySelector('[data-component="session-' + arguments[0] + '-tab"]')
         const row = tab?.querySelector('tbody tr[data-slot$="-row"]')
         if (!row) return ['no row drawn']
         const cells = row.querySelectorAll('td')
         return [...tab.querySelectorAll('thead th')].flatMap((th, i) => {
           const head = th.getBoundingClientRect(), cell = cells[i].getBoundingClientRect()
           const edges = (r) => Math.round(r.left) + '–' + Math.round(r.right)
           return Math.abs(head.left - cell.left) > 1 || Math.abs(head.right - cell.right) > 1
             ? [th.textContent.trim() + ': header ' + edges(head) + ', cells ' + edges(cell)]
             : []
         })`,
        tab,
      )
    // No window manager runs here to maximise the window: it is given the whole screen, as maximising does.
    // The listings come last and stay open for the tests after this one.
    const screen = await driver.executeScript<{ width: number; height: number }>(
      'return { width: screen.availWidth, height: screen.availHeight }',
    )
    for (const tab of ['customers', 'listings'] as const) {
      await windowSize(driver, 1600, 1000)
      await openTab(app, tab)
      await idle()
      for (const [width, height] of [
        [1270, 800],
        [screen.width, screen.height],
      ]) {
        await windowSize(driver, width, height)
        let off: string[] = []
        await driver.wait(async () => (off = await misaligned(tab)).length === 0, PATIENT).catch(() => undefined)
        expect(off, `${tab} at ${width}×${height}`).toEqual([])
        await painted(driver)
        await app.screenshot(`${tab}-columns-${width}x${height}`)
      }
    }
  })

  async function pointAt1(css: string) {
    const box = (await boxOf(driver, css))!
    sendX(app, 'mousemove', String(Math.round(box.x + box.width / 2)), String(Math.round(box.y + Math.min(box.height / 2, 60))))
  }

  it.each([
    [1600, 1000, '4.2', '4.2 tỷ'],
    [1280, 800, '3.7', '3.7 tỷ'],
  ])('edits a listing and saves it with a click on "Lưu" after turning the wheel, at %i×%i', async (width, height, typed, shown) => {
    await windowSize(driver, width, height)
    await idle()
    const [first] = await listingRows()
    await press(app, '[data-slot="listing-row"]', await rowIndex('listing-row', first.code))
    const panel = await find('[data-component="listing-detail-panel"]')
    await driver.wait(until.elementTextContains(panel, first.code), PATIENT)
    await saveWithTheMouse('[data-component="listing-editor"]', 'price', typed, `listing-editor-${width}x${height}`)
    await driver.wait(async () => (await text('[data-slot="detail-price"]')).includes(shown), PATIENT)
    await driver.wait(async () => (await listingRows()).find((r) => r.code === first.code)?.price === shown, PATIENT)
    const stored = await server('GET', `/zelvo/listings/${await listingId(first.code)}`)
    expect(stored.price).toBe(Number(typed) * 1_000_000_000)
    await press(app, '[data-slot="detail-close"]')
    await gone('[data-component="listing-detail-panel"]')
  })

  it('saves a note typed at 30 ms a key and saved at once whole, leaving the composer alone; an emptied note takes new text', async () => {
    const { first, id } = await firstListing()
    await server('PUT', `/zelvo/listings/${id}`, { tags: { ...(await server('GET', `/zelvo/listings/${id}`)).tags, notes: undefined } })
    await openListing(first.code)
    const composer = () => text('[data-slot="prompt-input-editor"]')
    const draft = await composer()

    const editor = '[data-component="listing-editor"]'
    const notes = `${editor} textarea[name="notes"]`
    await press(app, '[data-slot="detail-edit"]')
    await find(`${editor} [data-slot="add-field"]`)
    await press(app, `${editor} [data-slot="add-field"]`, await addFieldIndex('+ Ghi chú'))
    await pressField(app, notes)
    // "Lưu" is found first, so that the click follows the last key at once, as a quick hand does.
    const save = (await boxOf(driver, `${editor} button[type="submit"]`))!
    const note = 'Chu nha dong y giam gia, xem nha sau 17h'
    sendX(app, 'type', '--delay', '30', note)
    sendX(app, 'mousemove', String(Math.round(save.x + save.width / 2)), String(Math.round(save.y + save.height / 2)), 'click', '1')
    await gone(editor)
    await driver.wait(async () => (await server('GET', `/zelvo/listings/${id}`)).tags.notes !== undefined, PATIENT, 'nothing was saved')
    expect((await server('GET', `/zelvo/listings/${id}`)).tags.notes).toBe(note)
    expect(await composer()).toBe(draft)

    // On a machine too busy to keep up (each key held 80 ms here), the click overtakes keys still on
    // their way: they belong to the closed editor and land nowhere, not in the composer.
    await press(app, '[data-slot="detail-edit"]')
    await pressField(app, notes)
    sendX(app, 'key', 'ctrl+a', 'BackSpace')
    await driver.wait(
      async () => (await driver.findElement(By.css(notes)).getAttribute('value')) === '',
      PATIENT,
      'the note was not emptied',
    )
    await driver.executeScript(
      `window.__keyups = 0
       addEventListener('keyup', () => window.__keyups++, true)
       document.querySelector(arguments[0]).addEventListener('keydown', () => { const end = performance.now() + 80; while (performance.now() < end); }, true)`,
      notes,
    )
    sendX(app, 'type', '--delay', '30', note)
    sendX(app, 'mousemove', String(Math.round(save.x + save.width / 2)), String(Math.round(save.y + save.height / 2)), 'click', '1')
    await gone(editor)
    await driver.wait(
      async () => (await driver.executeScript<number>('return window.__keyups')) >= note.length,
      PATIENT,
      'the typed keys never all arrived',
    )
    expect(await composer()).toBe(draft)

    // Emptied, the note stays where it is and takes what is typed next. It grows with long text,
    // showing all of it, and shrinks back once the text is gone.
    await press(app, '[data-slot="detail-edit"]')
    await pressField(app, notes)
    const field = await driver.findElement(By.css(notes))
    sendX(app, 'key', 'ctrl+a', 'BackSpace')
    await driver.wait(async () => (await field.getAttribute('value')) === '', PATIENT, 'the note was not emptied')
    const size = () =>
      driver.executeScript<{ height: number; hidden: number }>(
        `const t = document.querySelector(arguments[0]); return { height: t.offsetHeight, hidden: t.scrollHeight - t.clientHeight }`,
        notes,
      )
    const empty = await size()
    const long = 'Nha mat tien, so hong rieng, chu can ban gap truoc Tet. '.repeat(6)
    sendX(app, 'type', '--delay', '5', long)
    await driver.wait(async () => (await field.getAttribute('value')) === long, PATIENT, 'the long note did not arrive')
    const grown = await size()
    expect(grown.height, 'the note did not grow').toBeGreaterThan(empty.height)
    expect(grown.hidden, 'part of the long note is hidden').toBeLessThanOrEqual(0)
    sendX(app, 'key', 'ctrl+a', 'BackSpace')
    await driver.wait(async () => (await size()).height === empty.height, PATIENT, 'the emptied note did not shrink back')
    sendX(app, 'type', '--delay', '30', 'Goi truoc 9h')
    await driver.wait(async () => (await field.getAttribute('value')) === 'Goi truoc 9h', PATIENT, 'the typing did not reach the note')
    await painted(driver)
    await app.screenshot('listing-editor-note-emptied-and-typed')
    await pressAsIs(app, `${editor} button[type="submit"]`)
    await gone(editor)
    expect((await server('GET', `/zelvo/listings/${id}`)).tags.notes).toBe('Goi truoc 9h')
    expect(await composer()).toBe(draft)
    await press(app, '[data-slot="detail-close"]')
    await gone('[data-component="listing-detail-panel"]')
  })

  it('stores a price typed with a decimal comma as typed; a price it cannot read whole says before "Lưu" what it will store', async () => {
    const { first, id } = await firstListing()
    await openListing(first.code)
    const editor = '[data-component="listing-editor"]'
    const price = `${editor} input[name="price"]`
    const save = `${editor} button[type="submit"]`
    const shows = async (amount: string) => {
      await driver.wait(
        async () => (await text('[data-slot="detail-price"]')).includes(amount),
        PATIENT,
        `the panel never showed ${amount}`,
      )
      await driver.wait(async () => (await listingRows()).find((r) => r.code === first.code)?.price === amount, PATIENT)
    }

    await press(app, '[data-slot="detail-edit"]')
    await find(price)
    await retype(price, '12,5')
    expect(await fieldNote(price)).toBe('')
    // The editor closes once the server has answered the save.
    await pressAsIs(app, save)
    await gone(editor)
    expect((await server('GET', `/zelvo/listings/${id}`)).price).toBe(12_500_000_000)
    await shows('12.5 tỷ')
    await painted(driver)
    await app.screenshot('listing-price-decimal-comma-saved')

    // Grouped thousands with a decimal comma are not one number: the field says which it will store.
    await press(app, '[data-slot="detail-edit"]')
    await find(price)
    await retype(price, '1.200,5')
    await driver.wait(async () => (await fieldNote(price)) !== '', PATIENT, 'the field said nothing of what it could not read')
    expect(await fieldNote(price)).toBe('Chỉ đọc được số ở đầu; sẽ lưu 1.2')
    await painted(driver)
    await app.screenshot('listing-price-unreadable-note')
    await pressAsIs(app, save)
    await gone(editor)
    expect((await server('GET', `/zelvo/listings/${id}`)).price).toBe(1_200_000_000)
    await shows('1.2 tỷ')
    await press(app, '[data-slot="detail-close"]')
    await gone('[data-component="listing-detail-panel"]')
  })

  it('follows a change made elsewhere, puts a suggested prompt into the draft and deletes after confirming', async () => {
    await windowSize(driver, 1600, 1000)
    const [first] = await listingRows()
    await press(app, '[data-slot="listing-row"]', await rowIndex('listing-row', first.code))
    await find('[data-component="listing-detail-panel"] [data-component="suggested-prompts"]')
    await painted(driver)
    await app.screenshot('listing-detail')

    // Someone else (the agent, say) changes the same listing: the server's event refreshes both.
    const id = await listingId(first.code)
    await server('PUT', `/zelvo/listings/${id}`, { price: 3_900_000_000 })
    await driver.wait(async () => (await text('[data-slot="detail-price"]')).includes('3.9 tỷ'), PATIENT, 'the panel did not follow')
    await driver.wait(async () => (await listingRows()).find((r) => r.code === first.code)?.price === '3.9 tỷ', PATIENT)

    await press(app, '[data-component="suggested-prompts"] [data-slot="suggestion"]')
    // The Prompt context keeps the draft in the working directory's store file.
    const { state } = (await (await fetch(`${korth.server.url}/path`)).json()) as { state: string }
    const message = `Tổng hợp thông tin về căn nhà ${first.code} (`
    const stored = () =>
      readdirSync(path.dirname(state))
        .filter((f) => f.endsWith('.dat'))
        .map((f) => readFileSync(path.join(path.dirname(state), f), 'utf8'))
        .find((t) => t.includes(message))
    await driver.wait(() => stored() !== undefined, PATIENT, 'the draft was never stored')

    const before = await text('[data-slot="listings-count"]')
    await press(app, '[data-slot="detail-delete"]')
    const confirm = await find('[data-component="confirm-delete"]')
    expect(await confirm.getText()).toContain(`Bạn có chắc muốn xoá tin ${first.code}? Hành động này không thể hoàn tác.`)
    await press(app, '[data-slot="confirm-delete-button"]')
    await gone('[data-component="confirm-delete"]')
    await gone('[data-component="listing-detail-panel"]')
    await driver.wait(async () => !(await listingRows()).some((r) => r.code === first.code), PATIENT)
    expect(Number.parseInt(await text('[data-slot="listings-count"]'))).toBe(Number.parseInt(before) - 1)
  })

  it('shows every customer and filters them in the page, without a request', async () => {
    await openTab(app, 'customers')
    const all = await everyone()
    expect((await server('GET', '/zelvo/clients')).data.length).toBeLessThan(all.length)
    await driver.wait(
      async () => (await text('[data-slot="customers-count"]')) === `${all.length} khách hàng`,
      PATIENT,
      'not every customer came',
    )
    await idle()
    expect((await customerRows()).map((r) => r.name)).toEqual(all.slice(0, (await customerRows()).length).map((c) => c.name))
    // The rows in view are drawn; the wheel brings the last customer.
    await wheel(app, '[data-component="session-customers-tab"] div:has(> table)', 60)
    await driver.wait(
      async () => (await customerRows()).at(-1)?.name === all.at(-1)!.name,
      PATIENT,
      'the last customer never came into view',
    )
    await wheel(app, '[data-component="session-customers-tab"] div:has(> table)', -60)
    await driver.wait(async () => (await customerRows())[0]?.name === all[0].name, PATIENT, 'the first customer never came back')
    const before = clientListRequests()
    await (await find('[data-slot="status-filter"]')).sendKeys('M')
    const fresh = all.filter((c) => c.status === 'new')
    await driver.wait(async () => (await text('[data-slot="customers-count"]')) === `${fresh.length} khách hàng`, PATIENT)
    expect((await customerRows()).every((r) => r.status === 'Mới')).toBe(true)
    await (await find('[data-slot="status-filter"] option[value="all"]')).click()
    await driver.wait(async () => (await text('[data-slot="customers-count"]')) === `${all.length} khách hàng`, PATIENT)
    expect(clientListRequests()).toBe(before)
    await painted(driver)
    await app.screenshot('customers-tab')
  })

  // The page names no emoji font of its own: the machine's colour emoji font (scripts/setup installs
  // one) fills in for the glyph, which would otherwise be an empty box.
  it('draws the heat of a hot customer in colour', async () => {
    await (await find('[data-slot="readiness-filter"] option[value="hot"]')).click()
    // The box the fire glyph alone takes on screen, in the first hot customer's row.
    const glyph: Rect = (await driver.wait(
      () =>
        driver.executeScript<Rect | null>(`
          for (const cell of document.querySelectorAll('[data-slot="customer-row"] td')) {
            const text = [...cell.querySelectorAll('*')].map((e) => e.firstChild).find((n) => n?.nodeType === 3 && n.data.startsWith('🔥'))
            if (!text) continue
            const range = document.createRange()
            range.setStart(text, 0)
            range.setEnd(text, 2)
            const { x, y, width, height } = range.getBoundingClientRect()
            return { x, y, width, height }
          }
          return null`),
      PATIENT,
      'no hot customer in the table',
    )) as Rect
    await painted(driver)
    // Noto's flame is orange and yellow; an empty box or a monochrome glyph takes the label's own
    // colour (a red on a pale red), which has no such pixel. Read until the window shows the glyph.
    await vi.waitFor(
      async () => {
        const shot = await app.screenshot('emoji-customer-heat')
        const flame = await countPixels(driver, shot, [255, 160, 0], 70, glyph)
        expect(flame, `orange or yellow pixels in the glyph's ${Math.round(glyph.width)}×${Math.round(glyph.height)} box`).toBeGreaterThan(
          (glyph.width * glyph.height) / 10,
        )
      },
      { timeout: PATIENT, interval: 200 },
    )
    await (await find('[data-slot="readiness-filter"] option[value="all"]')).click()
  })

  it("shows a customer's lead source and urgency as stored and a contact's time the vi-VN way", async () => {
    const [first] = await everyone()
    await server('PUT', `/zelvo/clients/${first.id}`, {
      tags: {
        ...first.tags,
        source: { channel: 'walk_in' },
        timeline: { urgency: 'urgent' },
        interactions: [{ type: 'call', date: '2024-03-05T14:30:00', summary: 'Gọi lần đầu' }],
      },
    })
    await driver.wait(async () => (await customerRows()).find((r) => r.name === first.name)?.channel === 'walk_in', PATIENT)
    await press(app, '[data-slot="customer-row"]', await rowIndex('customer-row', first.name))
    const panel = await find('[data-component="customer-detail-panel"]')
    await driver.wait(until.elementTextContains(panel, first.name), PATIENT)
    const fields = await driver.executeScript<string[]>(
      `return [...document.querySelectorAll('[data-component="customer-detail-panel"] [data-slot="detail-field"]')].map((f) => f.textContent)`,
    )
    expect(fields).toContain('Nguồnwalk_in')
    expect(fields).toContain('Độ gấpurgent')
    expect(await text('[data-slot="interaction-date"]')).toBe('14:30 05/03/2024')
    await painted(driver)
    await app.screenshot('customer-detail')
  })

  it('edits a customer and saves with a click on "Lưu" after turning the wheel, at 1280×800; a refused save keeps the editor', async () => {
    await windowSize(driver, 1280, 800)
    const [first] = await everyone()
    await press(app, '[data-slot="customer-row"]', await rowIndex('customer-row', first.name))
    await find('[data-component="customer-detail-panel"]')
    const id = first.id
    await saveWithTheMouse('[data-component="customer-editor"]', 'budget_max', '7.3', 'customer-editor-1280x800')
    await driver.wait(async () => (await text('[data-slot="detail-budget-amount"]')).endsWith('7.3 tỷ'), PATIENT)
    expect((await server('GET', `/zelvo/clients/${id}`)).tags.budget.max).toBe(7_300_000_000)

    await press(app, '[data-slot="detail-edit"]')
    const phone = await find('[data-component="customer-editor"] input[name="phone"]')
    await pressField(app, '[data-component="customer-editor"] input[name="phone"]')
    sendX(app, 'key', 'ctrl+a')
    sendX(app, 'type', '--delay', '20', '0912 345 678')
    // The keys reach the page after xdotool has sent them; a click before they are all in the field
    // would take the focus from it and the rest of them with it.
    await driver.wait(async () => (await phone.getAttribute('value')) === '0912 345 678', PATIENT, 'the typing did not reach the field')
    await server('DELETE', `/zelvo/clients/${id}`)
    await press(app, '[data-component="customer-editor"] button[type="submit"]')
    const error = await find('[data-component="customer-editor"] [data-slot="editor-error"]')
    expect(await error.getText()).toBe(`Customer ${id} does not exist. They may have been deleted.`)
    expect(await phone.getAttribute('value')).toBe('0912 345 678')
    expect(await reachable(driver, '[data-component="customer-editor"] button[type="submit"]')).toBe(true)
    await painted(driver)
    await app.screenshot('customer-save-refused')
    sendX(app, 'key', 'Escape')
    await gone('[data-component="customer-editor"]')
  })

  it('stores a budget typed with decimal commas as typed', async () => {
    await windowSize(driver, 1600, 1000)
    await openTab(app, 'customers')
    const [first] = await everyone()
    await driver.wait(async () => (await rowIndex('customer-row', first.name)) >= 0, PATIENT, 'the customer never showed')
    await press(app, '[data-slot="customer-row"]', await rowIndex('customer-row', first.name))
    const panel = '[data-component="customer-detail-panel"]'
    await driver.wait(until.elementTextContains(await find(panel), first.name), PATIENT)
    const editor = '[data-component="customer-editor"]'
    await press(app, '[data-slot="detail-edit"]')
    await find(`${editor} input[name="budget_min"]`)
    await retype(`${editor} input[name="budget_min"]`, '3,5')
    await retype(`${editor} input[name="budget_max"]`, '6,5')
    expect([await fieldNote(`${editor} input[name="budget_min"]`), await fieldNote(`${editor} input[name="budget_max"]`)]).toEqual(['', ''])
    await pressAsIs(app, `${editor} button[type="submit"]`)
    await gone(editor)
    expect((await server('GET', `/zelvo/clients/${first.id}`)).tags.budget).toMatchObject({ min: 3_500_000_000, max: 6_500_000_000 })
    await driver.wait(
      async () => (await text(`${panel} [data-slot="detail-budget-amount"]`)) === '3.5 tỷ - 6.5 tỷ',
      PATIENT,
      'the panel never showed the budget saved',
    )
    await painted(driver)
    await app.screenshot('customer-budget-decimal-comma-saved')
  })

  it('keeps the customer panel and its editor above it while customers change on the server, saves with "Lưu" and closes with one click, at 1280×800', async () => {
    await windowSize(driver, 1280, 800)
    await openTab(app, 'customers')
    const all = await everyone()
    const [first] = all
    await driver.wait(async () => (await rowIndex('customer-row', first.name)) >= 0, PATIENT, 'the customer never showed')
    await press(app, '[data-slot="customer-row"]', await rowIndex('customer-row', first.name))
    const panel = '[data-component="customer-detail-panel"]'
    await driver.wait(until.elementTextContains(await find(panel), first.name), PATIENT)
    // Another customer whose row is drawn, so that its change is seen arriving in the table.
    const otherName = (await customerRows()).find((r) => r.name !== first.name)!.name
    const other = all.find((c) => c.name === otherName)!
    const changed = `${other.name} (đã gọi)`
    /** Whether the panel on show is still the element first drawn for this customer. */
    const samePanel = () =>
      driver.executeScript<boolean>(`return !!window.__panel && document.querySelector(arguments[0]) === window.__panel`, panel)
    await driver.executeScript(`window.__panel = document.querySelector(arguments[0])`, panel)

    await press(app, '[data-slot="detail-edit"]')
    const editor = '[data-component="customer-editor"]'
    const occupation = `${editor} input[name="occupation"]`
    if ((await driver.findElements(By.css(occupation))).length === 0) {
      await press(app, `${editor} [data-slot="add-field"]`, await addFieldIndex('+ Nghề nghiệp'))
    }
    await pressField(app, occupation)
    sendX(app, 'key', 'ctrl+a')
    sendX(app, 'type', '--delay', '20', 'Kien truc su')
    const field = await driver.findElement(By.css(occupation))
    await driver.wait(async () => (await field.getAttribute('value')) === 'Kien truc su', PATIENT, 'the typing did not reach the field')

    // Another customer changes, then the one shown: the table follows, and the open panel takes the
    // shown customer's fresh record in place, under its editor.
    await server('PUT', `/zelvo/clients/${other.id}`, { name: changed })
    await driver.wait(async () => (await customerRows()).some((r) => r.name === changed), PATIENT, 'the change never reached the table')
    expect(await samePanel(), 'the panel was drawn anew when another customer changed').toBe(true)
    await server('PUT', `/zelvo/clients/${first.id}`, { name: `${first.name} (VIP)` })
    await driver.wait(
      async () => (await text(`${panel} [data-slot="detail-name"]`)) === `${first.name} (VIP)`,
      PATIENT,
      'the panel did not follow its customer',
    )
    expect(await samePanel(), 'the panel was drawn anew when its customer changed').toBe(true)
    expect(await reachable(driver, `${editor} button[type="submit"]`), 'the panel covers "Lưu"').toBe(true)
    await painted(driver)
    await app.screenshot('customer-editor-over-updated-panel')
    // The editor holds the name it opened with, and saves it back with the occupation.
    await pressAsIs(app, `${editor} button[type="submit"]`)
    await gone(editor)
    const saved = await server('GET', `/zelvo/clients/${first.id}`)
    expect([saved.name, saved.tags.occupation]).toEqual([first.name, 'Kien truc su'])

    // The close button pressed while another customer changes and the table loads again: released
    // after that load, the press is still one click on the same button, and one click closes.
    await driver.wait(async () => (await text(`${panel} [data-slot="detail-name"]`)) === first.name, PATIENT, 'the saved name never showed')
    await pointAt(app, '[data-slot="detail-close"]', 0, 'mousedown', '1')
    try {
      await server('PUT', `/zelvo/clients/${other.id}`, { name: other.name })
      await driver.wait(
        async () => (await customerRows()).some((r) => r.name === other.name),
        PATIENT,
        'the change never reached the table',
      )
      expect(await samePanel(), 'the panel was drawn anew under the pressed button').toBe(true)
    } finally {
      sendX(app, 'mouseup', '1')
    }
    await gone(panel)
  })

  it("draws the agent's real-estate tools as cards with labels, and the customer it updated shows changed in the tab", async () => {
    await windowSize(driver, 1600, 1000)
    const before = await everyone()
    const { id: session } = await createSession(korth.server, 'Kho hàng')
    await openSession(driver, session)
    await sendPrompt(korth.server, session, 'Phân tích kho hàng và khách mới #realestate')
    await driver.wait(async () => !(await server('GET', '/session/status'))[session], 60_000, 'the agent never finished')
    await openLastTurnSteps(app)
    const tools = ['database', 'listing', 'client', 'match']
    for (const tool of tools) {
      await waitForScript(
        driver,
        `return !!document.querySelector('${LAST_TURN} [data-component="tool-trigger"][data-tool="${tool}"]')`,
        `no ${tool} card`,
        PATIENT,
      )
      await openCard(app, `${LAST_TURN} [data-component="tool-trigger"][data-tool="${tool}"]`)
    }
    const cards = await waitForScript<{ title: string; subtitle: string; sql: string; output: string; table: boolean }[]>(
      driver,
      `const cards = arguments[0].map((tool) => {
         const trigger = document.querySelector('${LAST_TURN} [data-component="tool-trigger"][data-tool="' + tool + '"]')
         const card = trigger.closest('[data-component="collapsible"]')
         const q = (css) => card.querySelector(css)?.textContent ?? ''
         return { title: q('[data-slot="basic-tool-tool-title"]'), subtitle: q('[data-slot="basic-tool-tool-subtitle"]'),
                  sql: q('[data-component="tool-output"] pre'), output: q('[data-component="tool-output"]'),
                  table: !!card.querySelector('[data-component="tool-output"] [data-component="markdown"] table') }
       })
       return cards.every((c) => c.table) && cards`,
      'not every card drew its table',
      PATIENT,
      tools,
    )
    const updated = (await everyone()).find((c) => before.find((b) => b.id === c.id)?.status === 'new' && c.status === 'negotiating')!
    expect(updated).toBeDefined()
    expect(cards.map((c) => [c.title, c.subtitle])).toEqual([
      ['Phân tích', 'Số tin đang bán theo quận'],
      ['Kho hàng', cards[1].subtitle],
      ['Khách hàng', updated.name],
      ['Matching', updated.name],
    ])
    expect(cards[0].sql).toContain('FROM `listing`')
    // The customer card names the statuses and readiness by their labels, not their stored keys.
    expect(cards[2].output).toContain('Đang thương lượng')
    expect(cards[2].output).not.toMatch(/\bnegotiating\b|\bhot\b|\bwarm\b/)
    await driver.executeScript(
      `document.querySelector('${LAST_TURN} [data-component="tool-trigger"][data-tool="client"]').scrollIntoView({ block: 'start' })`,
    )
    await painted(driver)
    await app.screenshot('realestate-tool-cards')

    await openTab(app, 'customers')
    await driver.wait(
      async () =>
        (await customerRows()).some((r) => r.name === updated.name && r.status === 'Đang thương lượng' && r.readiness === '🔥 Hot'),
      PATIENT,
      'the updated customer did not show changed',
    )
  })

  it('draws the listing editor with its ring, its wide soft shadow and a focused field in light and dark', async () => {
    const brightness = (colour: string) => [1, 3, 5].reduce((sum, at) => sum + parseInt(colour.slice(at, at + 2), 16), 0)
    const editor = '[data-component="listing-editor"]'
    for (const scheme of ['light', 'dark']) {
      await driver.executeScript(`localStorage.setItem('quenra-color-scheme', arguments[0])`, scheme)
      await driver.navigate().refresh()
      await waitForScript(
        driver,
        `return document.documentElement.dataset.colorScheme === arguments[0] && !!document.querySelector('[data-component="side-panel"]')`,
        `the ${scheme} window never showed`,
        45_000,
        scheme,
      )
      await windowSize(driver, 1600, 1000)
      await openTab(app, 'listings')
      await driver.wait(async () => (await listingRows()).length > 0, PATIENT, 'no listings showed')
      await idle()
      await press(app, '[data-slot="listing-row"]')
      await press(app, '[data-slot="detail-edit"]')
      await press(app, `${editor} input[data-slot="input-input"]`)
      // The caret blinks, so it is hidden; the pointer rests where it lights nothing up.
      await driver.executeScript(
        `const s = document.createElement('style'); s.textContent = '* { caret-color: transparent !important }'; document.head.append(s)`,
      )
      sendX(app, 'mousemove', '1', '1')
      await painted(driver)
      // Read from the display until the window shows the dialog drawn.
      await vi.waitFor(
        async () => {
          const box = (await boxOf(driver, `[data-slot="dialog-content"]:has(${editor})`))!
          const [left, bottom] = [Math.round(box.x), Math.round(box.y + box.height)]
          // The page beside the dialog, its ring, and the shadow under it, near and further down.
          const [page, ring, near, further] = displayShot(app, `listing-editor-look-${scheme}`, [
            [left - 150, bottom - 40],
            [left - 1, bottom - 40],
            [left + 50, bottom + 6],
            [left + 50, bottom + 30],
          ])
          expect(Math.abs(brightness(ring) - brightness(page)), `${scheme}: ring ${ring} on ${page}`).toBeGreaterThan(6)
          if (scheme === 'light') {
            expect(brightness(near), `the shadow ${near} just under the dialog`).toBeLessThan(brightness(further))
            expect(brightness(further), `the shadow ${further} further down`).toBeLessThan(brightness(page))
          }
        },
        { timeout: PATIENT, interval: 200 },
      )
      sendX(app, 'key', 'Escape')
      await gone(editor)
    }
  })

  it('draws badges, chips and switches with the theme tokens in Nord dark', async () => {
    await driver.executeScript(`localStorage.setItem('quenra-theme-id', 'nord'); localStorage.setItem('quenra-color-scheme', 'dark')`)
    await driver.navigate().refresh()
    await waitForScript(
      driver,
      `return document.documentElement.dataset.theme === 'nord' && !!document.querySelector('[data-component="side-panel"]')`,
      'Nord dark never applied',
      45_000,
    )
    await openTab(app, 'listings')
    await driver.wait(async () => (await listingRows()).length > 0, PATIENT)
    // The badge's text is the theme's strong success or info step, not the faint base step.
    const badge = await driver.executeScript<{ text: string; expected: string }>(
      `const chip = document.querySelector('[data-slot="listing-row"] [data-component="re-chip"]')
       const probe = document.createElement('span'); document.body.append(probe)
       probe.style.color = chip.dataset.tone === 'success' ? 'var(--icon-success-active)' : 'var(--icon-info-active)'
       const expected = getComputedStyle(probe).color; probe.remove()
       return { text: getComputedStyle(chip).color, expected }`,
    )
    expect(badge.text).toBe(badge.expected)
    await painted(driver)
    await app.screenshot('listings-tab-nord-dark')

    sendX(app, 'key', 'ctrl+comma')
    await find('.settings-dialog')
    await press(app, '.settings-dialog [data-slot="tabs-trigger"][id$="-trigger-models"]')
    await find('[data-component="model-row"] [data-component="switch"]')
    const states = await driver.executeScript<string[]>(
      `return [...document.querySelectorAll('[data-component="model-row"] [data-component="switch"]')].slice(0, 6).map((s) => s.hasAttribute('data-checked') ? 'on' : 'off')`,
    )
    expect(states).toContain('on')
    // One switched over, so both states show side by side.
    const flip = states.includes('off') ? states.indexOf('off') : 0
    await press(app, '[data-component="model-row"] [data-slot="switch-control"]', flip)
    await waitForScript(
      driver,
      `const s = document.querySelectorAll('[data-component="model-row"] [data-component="switch"]')[arguments[0]]
       return s.hasAttribute('data-checked') === (arguments[1] === 'off')`,
      'the switch did not change',
      PATIENT,
      flip,
      states[flip],
    )
    await painted(driver)
    await app.screenshot('settings-switches-nord-dark')
    sendX(app, 'key', 'Escape')
  })

  async function listingId(code: string): Promise<number> {
    const page = await server('GET', `/zelvo/listings?status=&search=${encodeURIComponent(code)}&limit=1000`)
    return page.data.find((l: { code: string }) => l.code === code).id
  }
})
