// Loads the TypeScript benchmark through the web project's Vite and runs it in Node.
// Usage (from the repository root, after a build): node bench/startup/run.mjs [rounds=5]
// KORTH_BINARY=<path> measures another build of the program (its zelvo-cli beside it).
import { createRequire } from 'node:module'
import { dirname, resolve } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const web = resolve(here, '../../web')
const require = createRequire(resolve(web, 'package.json'))
const { runnerImport } = await import(pathToFileURL(require.resolve('vite')).href)

const { module } = await runnerImport(resolve(here, 'startup_bench.ts'), { root: web, configFile: false, logLevel: 'error' })
await module.run(Number(process.argv[2] ?? 5))
process.exit(0)
