import { readdirSync, readFileSync } from 'node:fs'
import { afterAll, describe, expect, it } from 'vitest'
import { type AppSession, launchApp, mainWindow, PATIENT, processEnded, waitFor } from './harness'

// When the app under test dies, the next WebDriver command says how, instead of the driver's empty error.
describe('an app that crashes under test', () => {
  let app: AppSession | undefined
  afterAll(() => app?.killAll())

  // The launcher finds a core file only where the kernel names it "core" or "core.<pid>" beside the app.
  const corePattern = readFileSync('/proc/sys/kernel/core_pattern', 'utf8').trim()
  const coresBeside = /^core(\.%p)?$/.test(corePattern)
  const noCoresHere =
    `this machine hands cores to "${corePattern}", not to a core file beside the program; ` +
    `its core handling is the machine's, not this test's to change`
  // What the next WebDriver command said after each crash, for the cases that read it further.
  const failures: { app?: string; page?: string } = {}

  /** Sends `signal` to `pid` until it has ended: the engine's own handler lets the first one sent from outside pass. */
  const endWith = (pid: number, signal: NodeJS.Signals) => () => {
    if (processEnded(pid)) return true
    try {
      process.kill(pid, signal)
    } catch {
      /* ended meanwhile */
    }
    return false
  }

  it('names the signal and its last output', async () => {
    app = await launchApp()
    const { driver } = app
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
    const { pid } = mainWindow(app)
    expect(await waitFor(endWith(pid, 'SIGSEGV'), 60_000, 500)).toBe(true)

    const failure = await driver.getTitle().then(
      () => 'the command succeeded',
      (error: Error) => error.message,
    )
    failures.app = failure
    expect(failure).toMatch(/^Korth ended by signal SIGSEGV/)
    expect(failure).toContain('the last lines of its standard error')
  })

  it('with a core file and gdb, names the crashing thread', (context) => {
    context.skip(!coresBeside, noCoresHere)
    expect(failures.app).toMatch(/korth dumped a core; the crashing thread's backtrace:\n#0 /)
  })

  it('says the page crashed when its web process dies', async () => {
    app?.killAll()
    app = await launchApp()
    const { driver } = app
    await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
    const { pid } = mainWindow(app)
    const [web] = readdirSync('/proc')
      .filter((name) => /^\d+$/.test(name))
      .filter((name) => {
        try {
          const stat = readFileSync(`/proc/${name}/stat`, 'utf8')
          return stat.includes('(WebKitWebProces)') && stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1] === String(pid)
        } catch {
          return false // ended meanwhile
        }
      })
      .map(Number)
    expect(web, 'the web process, a child of the app').toBeGreaterThan(0)
    expect(await waitFor(endWith(web, 'SIGABRT'), 60_000, 500)).toBe(true)

    const failure = await driver.getTitle().then(
      () => 'the command succeeded',
      (error: Error) => error.message,
    )
    failures.page = failure
    expect(failure).toContain('page crash')
  })

  it("names the web process's core and its crashing thread when the page crashes", (context) => {
    context.skip(!coresBeside, noCoresHere)
    expect(failures.page).toMatch(/WebKitWebProcess dumped a core; the crashing thread's backtrace:\n#0 /)
  })
})
