// Runs the queue-and-reducer benchmark in Node, then in a WebKitGTK window (the bare window the
// start-up benchmark uses as its floor) under a private Xvfb display, and prints both.
// Usage (from the repository root, after a build): node bench/client/run.mjs [reader]
// With `reader`, only the event-stream reader's line (bench/client/read_stream.ts).
import { existsSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname, resolve } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const repo = resolve(here, '../..')
const web = resolve(repo, 'web')
const require = createRequire(resolve(web, 'package.json'))
const vite = await import(pathToFileURL(require.resolve('vite')).href)
const entry = resolve(here, 'replay_part_updates.ts')

// The benchmark lives outside web/, so the page's packages are named by their folder there; the
// client (browser) builds of Solid, as the page runs them.
const alias = [
  { find: /^solid-js$/, replacement: resolve(web, 'node_modules/solid-js/dist/solid.js') },
  { find: /^solid-js\/store$/, replacement: resolve(web, 'node_modules/solid-js/store/dist/store.js') },
]

const { module } = await vite.runnerImport(entry, {
  root: web,
  configFile: false,
  logLevel: 'error',
  resolve: { conditions: ['browser'], alias },
  ssr: { resolve: { conditions: ['browser'], externalConditions: ['browser'] }, noExternal: ['solid-js'] },
})
const readerOnly = process.argv[2] === 'reader'
if (!readerOnly) module.print('Node', await module.measure())
module.printReader('Node', await module.measureReader())

const floor = resolve(repo, 'build/bin/korth-bench-floor')
if (!existsSync(floor)) {
  console.log(`WebKitGTK: skipped, ${floor} is missing (build first)`)
  process.exit(0)
}
// The same module, bundled as the page's build bundles it.
const [bundle] = await vite.build({
  root: web,
  configFile: false,
  logLevel: 'error',
  resolve: { alias },
  define: { 'process.env.NODE_ENV': '"production"' },
  build: { write: false, target: 'es2022', lib: { entry, formats: ['iife'], name: 'clientBench', fileName: 'bench' } },
})
// WebDriver runs a script as a function body, so the bundle's global is handed to the window.
const script = `${bundle.output[0].code}\nwindow.clientBench = clientBench`

const { module: floorWindow } = await vite.runnerImport(resolve(repo, 'bench/floor_window.ts'), {
  root: web,
  configFile: false,
  logLevel: 'error',
})
const bare = await floorWindow.launchFloor()
try {
  await bare.driver.executeScript(script)
  await bare.driver.manage().setTimeouts({ script: 300_000 })
  const inPage = async (call) => {
    const results = await bare.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1]; clientBench.${call}().then(done, (e) => done(String(e)))`,
    )
    if (!Array.isArray(results)) throw new Error(`the benchmark failed in the page: ${results}`)
    return results
  }
  if (!readerOnly) module.print('WebKitGTK (korth-bench-floor window)', await inPage('measure'))
  module.printReader('WebKitGTK (korth-bench-floor window)', await inPage('measureReader'))
} finally {
  await bare.close()
}
process.exit(0)
