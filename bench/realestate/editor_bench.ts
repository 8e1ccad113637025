// The listing and customer editors in the real window (WebKitGTK, signed in, the app's own renderer:
// DMA-BUF off), over a catalogue of 40 editable listing tags and a listing that fills them all,
// against their floor: a plain HTML form with the same fields in the bare window (korth-bench-floor)
// on a display of its own. Keys are real X input (xdotool). For each field it prints a key's
// main-thread cost: from its keydown to its input event handled (every handler of the page, the
// text's own edit included), plus the style and layout of the frame that follows; median and worst.
// Then the time from the first of 20 keys typed 30 ms apart to the last one in the field (at most
// 19 × 30 ms when every key costs less than the gap), the median of `rounds` bursts, with the span
// of the keys' own time stamps (when the engine took them from the window system: a burst far longer
// than that span means the keys waited inside the engine) and the frames drawn meanwhile. The
// composer, outside any dialog, is measured the same way. Figures only; nothing fails on a slow
// result. KORTH_BENCH_CSS lays style rules over the page, to see what a part of the look costs.
import { execFileSync } from 'node:child_process'
import type { WebDriver } from 'selenium-webdriver'
import { sendX, type AppSession } from '../../web/e2e/harness'
import { serverCall } from '../../web/e2e/session_driving'
import { openSessionWithPanel, openTab, press, windowSize } from '../../web/e2e/side_panel_driving'
import { launchSignedIn } from '../../web/e2e/signed_in'
import type { TagDef } from '../../web/realestate/types'
import { launchFloor, type FloorWindow } from '../floor_window'
import { loadavg } from './processes'

const TAGS = 40
const KEYS = 30
const BURST = 'xem nha sau 17h toi'
let bursts = 1 // bursts typed into each field; the median one is printed
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]

/** Notes each key's cost and each input's time; the field's own listeners run before the window's. */
const MEASURE = `
  window.__bench = { costs: [], inputs: [], first: 0, stamps: [], frames: [] }
  let down = 0
  addEventListener('keydown', (event) => {
    down = performance.now()
    window.__bench.stamps.push(event.timeStamp)
    if (!window.__bench.first) window.__bench.first = down
  }, true)
  const frame = (t) => { window.__bench.frames.push(t); requestAnimationFrame(frame) }
  requestAnimationFrame(frame)
  addEventListener('input', () => {
    const handled = performance.now() - down
    window.__bench.inputs.push(performance.now())
    requestAnimationFrame(() => {
      const start = performance.now()
      document.body.offsetHeight
      window.__bench.costs.push(handled + performance.now() - start)
    })
  })`
const RESET = `Object.assign(window.__bench, { costs: [], inputs: [], first: 0, stamps: [], frames: [] })`

const editable = (def: TagDef) => !def.hidden && def.editable !== false

/** The stand-in's catalogue with text tags added until 40 are editable, and a listing filling each. */
function benchCatalog(seed: TagDef[]): { tags: TagDef[]; listing: Record<string, unknown> } {
  const tags = [...seed]
  for (let n = 1; tags.filter(editable).length < TAGS; n++)
    tags.push({ key: `extra_${n}`, name: { vi: `Thêm ${n}` }, type: 'string', group: 'features' } as TagDef)
  const values: Record<string, unknown> = {}
  for (const def of tags.filter(editable)) {
    const first = def.values?.[0]?.key
    if (def.type === 'number') values[def.key] = def.key === 'lat' ? 10.8 : def.key === 'lon' ? 106.7 : 5
    else if (def.type === 'enum') values[def.key] = first ?? 'x'
    else if (def.type === 'array') values[def.key] = first ? [first] : ['x']
    else if (def.type === 'object')
      values[def.key] = Object.fromEntries(
        Object.entries(def.schema ?? {}).map(([k, f]) => [k, f.type === 'enum' ? f.values?.[0]?.key : 'x']),
      )
    else values[def.key] = def.key === 'notes' ? 'Ghi chú cũ' : 'Giá trị'
  }
  return { tags, listing: { code: 'BENCH-1', price: 2_500_000_000, status: 'active', tags: values } }
}

/** The same fields as plain HTML: labelled inputs, selects, checkboxes and one growing textarea. */
function plainForm(tags: TagDef[]): string {
  const label = (def: TagDef) => (typeof def.name === 'string' ? def.name : (def.name?.vi ?? def.key))
  const field = (def: TagDef): string => {
    if (def.type === 'enum')
      return `<label>${label(def)}<select>${(def.values ?? []).map((v) => `<option>${v.key}</option>`).join('')}</select></label>`
    if (def.type === 'array')
      return `<fieldset><legend>${label(def)}</legend>${(def.values ?? []).map((v) => `<label><input type="checkbox">${v.key}</label>`).join('')}</fieldset>`
    if (def.type === 'object')
      return `<fieldset><legend>${label(def)}</legend>${Object.keys(def.schema ?? {})
        .map((k) => `<label>${k}<input value="x"></label>`)
        .join('')}</fieldset>`
    if (def.key === 'notes') return `<label>${label(def)}<textarea name="notes">Ghi chú cũ</textarea></label>`
    return `<label>${label(def)}<input name="${def.key}" value="5"></label>`
  }
  return `<form style="display:flex;flex-direction:column;gap:12px;max-height:70vh;overflow:auto">${tags.filter(editable).map(field).join('')}<button>Lưu</button></form>`
}

interface Figures {
  costs: number[]
  burst: number
  /** From the first key's stamp to the last's: when the engine took them from the window system. */
  stamped: number
  /** The frames drawn while the burst ran, and the median time between two. */
  frames: number
  frame: number
}

/** Notes one burst of BURST typed 30 ms apart. */
async function burstOnce(driver: WebDriver, type: (...args: string[]) => void): Promise<Omit<Figures, 'costs'>> {
  await driver.executeScript(RESET)
  type('type', '--delay', '30', BURST)
  await driver.wait(() => driver.executeScript<boolean>(`return window.__bench.inputs.length >= ${BURST.length}`), 30_000)
  const { burst, stamped, frames } = await driver.executeScript<{ burst: number; stamped: number; frames: number[] }>(
    `const b = window.__bench, last = b.inputs[b.inputs.length - 1]
     return { burst: last - b.first, stamped: b.stamps[b.stamps.length - 1] - b.stamps[0],
              frames: b.frames.filter((t) => t >= b.first && t <= last) }`,
  )
  const gaps = frames.slice(1).map((t, i) => t - frames[i])
  return { burst, stamped, frames: frames.length, frame: gaps.length ? median(gaps) : NaN }
}

/**
 * Types KEYS single keys, each once the last has been painted, then `bursts` bursts; answers the
 * figures of the median burst.
 */
async function measure(driver: WebDriver, type: (...args: string[]) => void): Promise<Figures> {
  await driver.executeScript(RESET)
  for (let i = 0; i < KEYS; i++) {
    type('type', i % 2 ? 'a' : 'b')
    await driver.wait(() => driver.executeScript<boolean>(`return window.__bench.costs.length > ${i}`), 5_000)
  }
  const costs = await driver.executeScript<number[]>('return window.__bench.costs')
  const runs: Omit<Figures, 'costs'>[] = []
  for (let i = 0; i < bursts; i++) runs.push(await burstOnce(driver, type))
  runs.sort((a, b) => a.burst - b.burst)
  return { costs, ...runs[Math.floor(runs.length / 2)] }
}

const line = (name: string, f: Figures, floor?: Figures) => {
  const cost = `median ${median(f.costs).toFixed(1)} ms, worst ${Math.max(...f.costs).toFixed(1)} ms`
  const ratio = floor ? ` (${(median(f.costs) / median(floor.costs)).toFixed(1)}× the floor)` : ''
  const burstRatio = floor ? ` (${(f.burst / floor.burst).toFixed(1)}× the floor)` : ''
  const frames = `stamped over ${f.stamped.toFixed(0)} ms, ${f.frames} frames ${f.frame.toFixed(0)} ms apart`
  return `  ${name.padEnd(34)} key ${cost}${ratio}; ${BURST.length} keys at 30 ms in ${f.burst.toFixed(0)} ms${burstRatio} (${frames})`
}

/** Clicks a field with the real pointer and puts the caret at its end. */
async function focusField(app: AppSession, css: string) {
  await press(app, css)
  sendX(app, 'key', 'ctrl+End')
}

export async function run(rounds: number) {
  bursts = Math.max(1, rounds)
  const load = loadavg()
  const korth = await launchSignedIn({ env: { WEBKIT_DISABLE_DMABUF_RENDERER: '1' } })
  const { app } = korth
  const { driver } = app
  let floor: FloorWindow | undefined
  try {
    const seed = ((await serverCall(korth.server, 'GET', '/zelvo/tags/listings')) as { tags: TagDef[] }).tags
    const { tags, listing } = benchCatalog(seed)
    await serverCall(korth.server, 'POST', '/zelvo/listings/import-content', {
      content: JSON.stringify({ tags, listings: [listing] }),
      filename: 'bench.json',
      replace: true,
    })
    await windowSize(driver, 1600, 1000)
    await openSessionWithPanel(korth, 'Trình sửa')
    await openTab(app, 'listings')
    await driver.wait(() => driver.executeScript<boolean>(`return !!document.querySelector('[data-slot="listing-row"]')`), 20_000)
    await press(app, '[data-slot="listing-row"]')
    await press(app, '[data-slot="detail-edit"]')
    const editor = '[data-component="listing-editor"]'
    await driver.wait(() => driver.executeScript<boolean>(`return !!document.querySelector('${editor} textarea[name="notes"]')`), 20_000)
    const fields = await driver.executeScript<number>(
      `return document.querySelectorAll('${editor} [data-slot="input-input"], ${editor} [data-component="select"], ${editor} [data-slot="toggle-chip"]').length`,
    )
    await driver.executeScript(MEASURE)
    // KORTH_BENCH_CSS=<rules>: style rules laid over the page, to see what a part of the look costs
    // (for one, `[data-slot="dialog-content"] { box-shadow: none }`).
    if (process.env.KORTH_BENCH_CSS)
      await driver.executeScript(
        `const style = document.createElement('style'); style.textContent = arguments[0]; document.head.append(style)`,
        process.env.KORTH_BENCH_CSS,
      )
    const type = (...args: string[]) => sendX(app, ...args)
    const app_: [string, Figures][] = []
    await focusField(app, `${editor} textarea[name="notes"]`)
    app_.push(['listing editor, "Ghi chú" (grows)', await measure(driver, type)])
    await focusField(app, `${editor} input[name="street"]`)
    app_.push(['listing editor, "Đường" (text)', await measure(driver, type)])
    await focusField(app, `${editor} input[name="floors"]`)
    app_.push([
      'listing editor, "Số tầng" (number)',
      await measure(driver, (...a) => type(...a.slice(0, -1), a[a.length - 1].replace(/[a-z ]/g, '7'))),
    ])
    sendX(app, 'key', 'Escape')
    await driver.wait(() => driver.executeScript<boolean>(`return !document.querySelector('${editor}')`), 10_000)

    await press(app, '[data-slot="detail-close"]')
    await openTab(app, 'customers')
    await driver.wait(() => driver.executeScript<boolean>(`return !!document.querySelector('[data-slot="customer-row"]')`), 20_000)
    await press(app, '[data-slot="customer-row"]')
    await press(app, '[data-slot="detail-edit"]')
    const customer = '[data-component="customer-editor"]'
    await driver.wait(() => driver.executeScript<boolean>(`return !!document.querySelector('${customer} input[name="name"]')`), 20_000)
    await focusField(app, `${customer} input[name="name"]`)
    app_.push(['customer editor, "Tên" (text)', await measure(driver, type)])
    sendX(app, 'key', 'Escape')
    await driver.wait(() => driver.executeScript<boolean>(`return !document.querySelector('${customer}')`), 10_000)
    await focusField(app, '[data-slot="prompt-input-editor"]')
    app_.push(['composer (no dialog)', await measure(driver, type)])

    floor = await launchFloor()
    const display = floor.display
    const xdo = (...args: string[]) => {
      const env = { ...process.env, DISPLAY: display }
      execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Korth floor$', 'windowfocus', '--sync'], { env })
      execFileSync('xdotool', args, { env })
    }
    await floor.driver.executeScript(`document.body.innerHTML = arguments[0]; ${MEASURE}`, plainForm(tags))
    await floor.driver.executeScript(`const t = document.querySelector('textarea'); t.focus(); t.selectionStart = t.value.length`)
    const plainNotes = await measure(floor.driver, xdo)
    await floor.driver.executeScript(
      `const t = document.querySelector('input[name="street"]'); t.focus(); t.selectionStart = t.value.length`,
    )
    const plainText = await measure(floor.driver, xdo)

    console.log(`editors in WebKitGTK, ${fields} fields over ${tags.filter(editable).length} editable tags, load ${load} → ${loadavg()}:`)
    console.log(line('floor: plain <textarea>', plainNotes))
    console.log(line('floor: plain <input>', plainText))
    for (const [name, figures] of app_) console.log(line(name, figures, /Ghi chú|composer/.test(name) ? plainNotes : plainText))
  } finally {
    await floor?.close()
    await korth.close()
  }
}
