// Loads the TypeScript benchmark through the web project's Vite and runs it in Node.
// Usage (from the repository root, after `cd web && npm ci`): node bench/client/run.mjs
import { createRequire } from 'node:module'
import { dirname, resolve } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const web = resolve(here, '../../web')
const require = createRequire(resolve(web, 'package.json'))
const { runnerImport } = await import(pathToFileURL(require.resolve('vite')).href)

const { module } = await runnerImport(resolve(here, 'replay_part_updates.ts'), {
  root: web,
  configFile: false,
  logLevel: 'error',
  // The benchmark lives outside web/, so the page's packages are named by their folder there.
  resolve: { conditions: ['browser', 'development'], alias: [
      { find: /^solid-js$/, replacement: resolve(web, 'node_modules/solid-js/dist/solid.js') },
      { find: /^solid-js\/store$/, replacement: resolve(web, 'node_modules/solid-js/store/dist/store.js') },
    ],
  },
  ssr: { resolve: { conditions: ['browser'], externalConditions: ['browser'] }, noExternal: ['solid-js'] },
})
await module.run()
