// Loads a TypeScript benchmark of a real-estate tab through the web project's Vite and runs it in Node.
// Usage (from the repository root, after a build):
//   node bench/realestate/run_tab_bench.mjs [rounds] [listings|customers|map|editors] [map: app|dmabuf]
import { createRequire } from 'node:module'
import { dirname, resolve } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const web = resolve(here, '../../web')
const require = createRequire(resolve(web, 'package.json'))
const { runnerImport } = await import(pathToFileURL(require.resolve('vite')).href)

const benches = { listings: 'tab_bench.ts', customers: 'customers_bench.ts', map: 'map_bench.ts', editors: 'editor_bench.ts' }
const file = benches[process.argv[3] ?? 'listings']
if (!file) {
  console.error(`unknown tab "${process.argv[3]}": one of ${Object.keys(benches).join(', ')}`)
  process.exit(2)
}
const { module } = await runnerImport(resolve(here, file), { root: web, configFile: false, logLevel: 'error' })
await module.run(Number(process.argv[2] ?? 10), ...process.argv.slice(4))
process.exit(0)
