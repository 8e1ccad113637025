import { readFileSync } from 'node:fs'
import { afterAll, describe, expect, it } from 'vitest'
import { type AppSession, launchApp, mainWindow, processEnded, waitFor } from './harness'

// When the app under test dies, the next WebDriver command says how, instead of the driver's empty error.
describe('an app that crashes under test', () => {
  let app: AppSession | undefined
  afterAll(() => app?.killAll())

  it('names the signal, its last output and, with a core file and gdb, the crashing thread', async () => {
    app = await launchApp()
    const { driver } = app
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), 15_000)
    const { pid } = mainWindow(app)
    // The engine's own handler lets the first signal sent from outside pass and hands the next one on.
    const segfault = () => {
      if (processEnded(pid)) return true
      try {
        process.kill(pid, 'SIGSEGV')
      } catch {
        /* ended meanwhile */
      }
      return false
    }
    expect(await waitFor(segfault, 60_000, 500)).toBe(true)

    const failure = await driver.getTitle().then(
      () => 'the command succeeded',
      (error: Error) => error.message,
    )
    expect(failure).toMatch(/^Korth ended by signal SIGSEGV/)
    expect(failure).toContain('the last lines of its standard error')
    // The launcher finds a core file only where the kernel names it "core" or "core.<pid>" beside the app.
    const corePattern = readFileSync('/proc/sys/kernel/core_pattern', 'utf8').trim()
    if (/^core(\.%p)?$/.test(corePattern)) {
      expect(failure).toMatch(/the crashing thread's backtrace:\n#0 /)
    }
  })
})
