// The prompt composer in the real window (WebKitGTK, signed in, against zelvo-cli):
// - keystroke to paint with a 20,000-character draft holding 50 file pills: from the key's keydown
//   in the page to the second animation frame after its input (median and worst);
// - the "@" file popover over a folder of 50,000 files served by the stand-in: from the keystroke
//   that changes the word to the popover showing the new answer.
// Keys are real X input (xdotool). Figures only; nothing here fails on a slow result.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { sendX, usersEngine } from '../../web/e2e/harness'
import { launchSignedIn } from '../../web/e2e/signed_in'

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]
const EDITOR = '[data-slot="prompt-input-editor"]'

export async function run(keystrokes = 40) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'korth-composer-bench-'))
  // 50,000 files in 50 folders of 1,000.
  for (let d = 0; d < 50; d++) {
    const dir = path.join(folder, `area-${String(d).padStart(2, '0')}`)
    mkdirSync(dir)
    for (let f = 0; f < 1000; f++) writeFileSync(path.join(dir, `listing-${d}-${f}.md`), '')
  }
  const korth = await launchSignedIn({ cwd: folder, env: usersEngine })
  const { driver } = korth.app
  try {
    await driver.executeScript(`history.pushState({}, '', '/session'); dispatchEvent(new PopStateEvent('popstate'))`)
    await driver.wait(() => driver.executeScript<boolean>(`return !!document.querySelector('${EDITOR}')`), 30_000)

    // A long draft: 50 paragraphs of 400 characters, each followed by a pill, typed into as the user would.
    await driver.executeScript(`
      const editor = document.querySelector('${EDITOR}')
      editor.replaceChildren()
      for (let i = 0; i < 50; i++) {
        editor.append(document.createTextNode('Khách cần nhà mặt tiền quận 1, giá dưới 5 tỷ. '.repeat(9).slice(0, 400 - 20)))
        const pill = document.createElement('span')
        pill.dataset.type = 'file'; pill.dataset.path = 'area-01/listing-1-' + i + '.md'; pill.contentEditable = 'false'
        pill.textContent = '@area-01/l-' + String(i).padStart(5, '0') + '.md'
        editor.append(pill, document.createTextNode(' '))
      }
      editor.focus()
      const range = document.createRange(); range.selectNodeContents(editor); range.collapse(false)
      getSelection().removeAllRanges(); getSelection().addRange(range)
      editor.dispatchEvent(new InputEvent('input', { bubbles: true }))
      window.__keys = []
      editor.addEventListener('keydown', () => { window.__down = performance.now() }, true)
      editor.addEventListener('input', () => {
        const start = window.__down
        requestAnimationFrame(() => requestAnimationFrame(() => window.__keys.push(performance.now() - start)))
      })`)
    const length = await driver.executeScript<number>(`return document.querySelector('${EDITOR}').textContent.length`)
    sendX(korth.app, 'key', 'End')
    for (let i = 0; i < keystrokes; i++) {
      sendX(korth.app, 'type', i % 2 ? 'a' : 'b')
      await driver.sleep(60)
    }
    await driver.sleep(300)
    const keys = await driver.executeScript<number[]>('return window.__keys')

    // The "@" popover: each letter changes the word and asks the server again.
    sendX(korth.app, 'key', 'ctrl+a', 'BackSpace')
    await driver.executeScript(`
      window.__pop = []
      const editor = document.querySelector('${EDITOR}')
      editor.addEventListener('keydown', () => {
        const start = performance.now()
        const before = document.querySelector('[data-kind="at"]')?.textContent
        const look = () => {
          const now = document.querySelector('[data-kind="at"]')?.textContent
          if (now !== undefined && now !== before) requestAnimationFrame(() => window.__pop.push(performance.now() - start))
          else if (performance.now() - start < 10000) requestAnimationFrame(look)
        }
        requestAnimationFrame(look)
      }, true)`)
    const words = ['@l', 'i', 's', 't', 'i', 'n', 'g', '-', '4', '2']
    const rounds = 3
    for (let r = 0; r < rounds; r++) {
      for (const word of words) {
        sendX(korth.app, 'type', word)
        await driver.sleep(400)
      }
      sendX(korth.app, 'key', 'ctrl+a', 'BackSpace')
      await driver.sleep(300)
    }
    const pops = await driver.executeScript<number[]>('return window.__pop')

    console.log(`prompt composer in WebKitGTK:`)
    console.log(
      `  keystroke → paint, draft of ${length} characters with 50 pills (${keys.length} keys): median ${median(keys).toFixed(1)} ms, worst ${Math.max(...keys).toFixed(1)} ms`,
    )
    console.log(
      `  "@" popover over 50,000 files, keystroke → list shown (${pops.length} keys): median ${median(pops).toFixed(0)} ms, worst ${Math.max(...pops).toFixed(0)} ms`,
    )
  } finally {
    await korth.close()
    rmSync(folder, { recursive: true, force: true })
  }
}
