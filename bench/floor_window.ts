// The floor window: korth-bench-floor (a bare GTK window with one WebKitGTK view, the renderer the
// app uses) on a private Xvfb display of its own, with a scratch profile of its own, driven through
// WebKitWebDriver like the app. The benches measure the app against it.
import { spawn, type ChildProcess } from 'node:child_process'
import { createRequire } from 'node:module'
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import type { WebDriver } from 'selenium-webdriver'
import { repoRoot } from '../web/e2e/harness'
import { freePort, startXvfb, waitListening } from './window_helpers.mjs'

// The benchmark lives outside web/, so the page's npm packages are loaded from there.
const require = createRequire(path.join(repoRoot, 'web/package.json'))
const { Capabilities, WebDriver: Driver } = require('selenium-webdriver') as typeof import('selenium-webdriver')
const http = require('selenium-webdriver/http') as typeof import('selenium-webdriver/http/index.js')

export interface FloorWindow {
  driver: WebDriver
  display: string
  /** Its private XDG_RUNTIME_DIR, which tells its processes from another app's (bench/session/still_cpu.ts). */
  runtimeDir: string
  close(): Promise<void>
}

const killGroup = (proc: ChildProcess | undefined) => {
  try {
    if (proc?.pid) process.kill(-proc.pid, 'SIGKILL')
  } catch {
    /* gone */
  }
}

export async function launchFloor(): Promise<FloorWindow> {
  const binary = path.join(repoRoot, 'build/bin/korth-bench-floor')
  if (!existsSync(binary)) throw new Error(`${binary} is missing: build first (scripts/build)`)
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-bench-floor-'))
  const runtimeDir = path.join(scratch, 'runtime')
  mkdirSync(runtimeDir, { mode: 0o700 })
  const x = (await startXvfb()) as { proc: ChildProcess; display: string }
  const port = await freePort()
  const env: Record<string, string | undefined> = {
    ...process.env,
    DISPLAY: x.display,
    WAYLAND_DISPLAY: '',
    XDG_DATA_HOME: path.join(scratch, 'data'),
    XDG_CONFIG_HOME: path.join(scratch, 'config'),
    XDG_CACHE_HOME: path.join(scratch, 'cache'),
    XDG_RUNTIME_DIR: runtimeDir,
  }
  // The floor picks its renderer as the app does (DMA-BUF off unless the environment says otherwise).
  delete env.WEBKIT_DISABLE_DMABUF_RENDERER
  const driverProc = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore', detached: true, env })
  const stop = () => {
    killGroup(driverProc)
    killGroup(x.proc)
    rmSync(scratch, { recursive: true, force: true })
  }
  try {
    await waitListening(port)
    const caps = new Capabilities()
    caps.set('browserName', 'Korth floor')
    caps.set('webkitgtk:browserOptions', { binary, args: ['--automation'] })
    const driver = await Driver.createSession(new http.Executor(new http.HttpClient(`http://127.0.0.1:${port}`)), caps)
    await driver.manage().setTimeouts({ script: 600_000, pageLoad: 120_000 })
    return {
      driver,
      display: x.display,
      runtimeDir,
      async close() {
        await Promise.race([driver.quit().catch(() => {}), new Promise((resolve) => setTimeout(resolve, 5000))])
        stop()
      },
    }
  } catch (error) {
    stop()
    throw error
  }
}
