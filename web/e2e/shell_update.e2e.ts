// The update offer in the real window: the release stand-in publishes a newer version and the app
// shell's update check shows its toast; installing it is refused, because the package was signed for
// another version. The updater endpoint is a build setting, so this test runs a copy of the app of its
// own, pointed at the stand-in (build/e2e-updater, see scripts/build-e2e-updater).
import { execFileSync, spawn, type ChildProcess } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { By } from 'selenium-webdriver'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { painted } from './session_driving'
import { buildProbe } from './shell_probe/build_probe'
import { type AppSession, freePort, launchApp, PATIENT, repoRoot } from './harness'

// Fixed, because the endpoint is compiled into the app.
const RELEASE_PORT = 47651
const standin = path.join(repoRoot, 'standin/maker-services')
const buildDir = path.join(repoRoot, 'build/e2e-updater')

function release(...args: string[]) {
  return execFileSync('npx', ['tsx', 'src/release/cli.ts', ...args], { cwd: standin, stdio: 'pipe' })
}

describe('update offer', () => {
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-update-'))
  let server: ChildProcess | undefined
  let app: AppSession | undefined
  let binary: string

  beforeAll(async () => {
    if (!existsSync(path.join(standin, 'node_modules'))) throw new Error('standin/maker-services has no node_modules: run scripts/setup')
    // Up to date already where scripts/test built it; built here where the test runs alone.
    execFileSync(path.join(repoRoot, 'scripts/build-e2e-updater'), [String(RELEASE_PORT)], { stdio: 'pipe' })
    binary = path.join(buildDir, 'bin/korth')
    const key = path.join(buildDir, 'release-key')
    const pkg = path.join(scratch, 'Korth')
    execFileSync('cp', [path.join(repoRoot, 'README.md'), pkg])
    // A release signed as 1.1.0 but offered as 1.2.0, as a hostile release server could: the toast
    // offers 1.2.0, and installing it must be refused.
    release('publish', path.join(scratch, 'rel'), 'stable', '--version', '1.1.0', '--package', pkg, '--key', key)
    const manifestFile = path.join(scratch, 'rel/stable/latest.json')
    writeFileSync(manifestFile, JSON.stringify({ ...JSON.parse(readFileSync(manifestFile, 'utf8')), version: '1.2.0' }))

    server = spawn('npx', ['tsx', 'src/release/cli.ts', 'serve', path.join(scratch, 'rel'), '--port', String(RELEASE_PORT)], {
      cwd: standin,
      stdio: ['ignore', 'pipe', 'inherit'],
      detached: true,
    })
    await new Promise<void>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('the release stand-in did not start')), PATIENT)
      server!.stdout!.on('data', (d) => String(d).includes('listening') && (clearTimeout(timer), resolve()))
    })
  }, 900_000)

  afterAll(async () => {
    await app?.close()
    if (server?.pid) process.kill(-server.pid, 'SIGTERM')
    rmSync(scratch, { recursive: true, force: true })
  })

  it('shows the update toast for the release the stand-in offers', async () => {
    const probe = await buildProbe()
    const previous = process.env.KORTH_E2E_BINARY
    process.env.KORTH_E2E_BINARY = binary
    try {
      app = await launchApp({ env: { ZELVO_PORT: String(await freePort()) } })
    } finally {
      if (previous === undefined) delete process.env.KORTH_E2E_BINARY
      else process.env.KORTH_E2E_BINARY = previous
    }
    const d = app.driver
    await d.wait(async () => (await d.getCurrentUrl()).startsWith('korth://localhost/'), PATIENT)
    await d.executeScript(probe)
    await d.executeScript('window.__shellProbe.updateChecks()')
    const text = await d.wait(
      () => d.executeScript<string | null>(`return document.querySelector('[data-component="toast"]')?.textContent ?? null`),
      PATIENT,
    )
    expect(text).toContain('Update available')
    expect(text).toContain('A new version (1.2.0) is now available to install.')
    expect(text).toContain('Install and restart')
    await painted(d)
    await app.screenshot('shell-update-toast')
  }, 60_000)

  it('refuses a package signed for another version and says so', async () => {
    const d = app!.driver
    const programBefore = readFileSync(binary)
    const install = await d.findElement(By.xpath('//*[@data-slot="toast-action" and normalize-space(.)="Install and restart"]'))
    await install.click()
    const failed = await d.wait(
      () =>
        d.executeScript<string | null>(
          `return document.querySelector('[data-component="toast"][data-variant="error"]')?.textContent ?? null`,
        ),
      PATIENT,
      'no error toast after the refused update',
    )
    expect(failed).toContain("The update's signature is for version 1.1.0, but the release server offers it as 1.2.0")
    expect(failed).toContain('it was not installed')
    expect(readFileSync(binary).equals(programBefore)).toBe(true)
    await painted(d)
    await app!.screenshot('shell-update-refused')
  }, 60_000)
})
