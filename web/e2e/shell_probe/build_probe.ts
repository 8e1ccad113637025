// Builds probe.tsx into one script that a test injects into the running page.
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { build, type Rollup } from 'vite'
import solid from 'vite-plugin-solid'

const here = path.dirname(fileURLToPath(import.meta.url))

export async function buildProbe(): Promise<string> {
  const out = (await build({
    configFile: false,
    logLevel: 'warn',
    plugins: [solid()],
    resolve: { conditions: ['browser'] },
    build: {
      write: false,
      minify: false,
      lib: { entry: path.join(here, 'probe.tsx'), formats: ['iife'], name: 'shellProbe', fileName: 'probe' },
    },
  })) as Rollup.RollupOutput[]
  return (out[0].output[0] as Rollup.OutputChunk).code
}
