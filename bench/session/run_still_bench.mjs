// Loads the TypeScript benchmark through the web project's Vite and runs it in Node (it shares the
// end-to-end harness that starts a signed-in Korth, and the floor window).
// Usage (from the repository root, after a build): node bench/session/run_still_bench.mjs [seconds=30] [rounds=3]
import { createRequire } from 'node:module'
import { dirname, resolve } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const web = resolve(here, '../../web')
const require = createRequire(resolve(web, 'package.json'))
const { runnerImport } = await import(pathToFileURL(require.resolve('vite')).href)

const { module } = await runnerImport(resolve(here, 'still_bench.ts'), { root: web, configFile: false, logLevel: 'error' })
await module.run(Number(process.argv[2] ?? 30), Number(process.argv[3] ?? 3))
process.exit(0)
