// Loads the TypeScript benchmark through the web project's Vite (it shares the hostile Markdown cases
// with the page's tests) and runs it in Node.
// Usage (from the repository root, after a build): node bench/session/run_markdown_costly_bench.mjs [rounds=3]
import { createRequire } from 'node:module'
import { dirname, resolve } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const web = resolve(here, '../../web')
const require = createRequire(resolve(web, 'package.json'))
const { runnerImport } = await import(pathToFileURL(require.resolve('vite')).href)

const { module } = await runnerImport(resolve(here, 'markdown_costly_bench.ts'), { root: web, configFile: false, logLevel: 'error' })
await module.run(Number(process.argv[2] ?? 3))
process.exit(0)
