// Loads the TypeScript benchmark through the web project's Vite and runs it in Node (it shares the
// end-to-end harness that starts a signed-in Korth).
// Usage (from the repository root, after a build):
//   node bench/terminal/run_open_close.mjs [terminals, default 200] [idle seconds, default 30]
import { createRequire } from 'node:module'
import { dirname, resolve } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const web = resolve(here, '../../web')
const require = createRequire(resolve(web, 'package.json'))
const { runnerImport } = await import(pathToFileURL(require.resolve('vite')).href)

const { module } = await runnerImport(resolve(here, 'open_close_bench.ts'), { root: web, configFile: false, logLevel: 'error' })
await module.run(Number(process.argv[2] ?? 200), Number(process.argv[3] ?? 30))
process.exit(0)
