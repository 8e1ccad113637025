// Loads the TypeScript benchmark through the web project's Vite and runs it in Node (it shares the
// end-to-end harness that starts a signed-in Korth).
// Usage (from the repository root, after a build):
//   node bench/terminal/run.mjs [megabytes per round, default 50] [rounds each, default 3]
//   node bench/terminal/run.mjs open-close [terminals, default 200] [idle seconds, default 30]
import { createRequire } from 'node:module'
import { dirname, resolve } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const web = resolve(here, '../../web')
const require = createRequire(resolve(web, 'package.json'))
const { runnerImport } = await import(pathToFileURL(require.resolve('vite')).href)

const openClose = process.argv[2] === 'open-close'
const args = process.argv.slice(openClose ? 3 : 2)
const file = openClose ? 'open_close_bench.ts' : 'terminal_bench.ts'
const { module } = await runnerImport(resolve(here, file), { root: web, configFile: false, logLevel: 'error' })
if (openClose) await module.run(Number(args[0] ?? 200), Number(args[1] ?? 30))
else await module.run(Number(args[0] ?? 50), Number(args[1] ?? 3))
process.exit(0)
