import { defineConfig } from 'vite'
import solid from 'vite-plugin-solid'
import tailwindcss from '@tailwindcss/vite'
import { katexWoff2Only, trimBundle } from './bundle_trim'
import { makerAddresses } from './maker_addresses'

// index.html and the other files served as they are live in static/; the code lives beside it
// (shell/, client/, session/, realestate/). The build lands in dist/, which the context generator
// turns into the host's embedded asset table.
export default defineConfig({
  root: 'static',
  base: '/',
  define: makerAddresses(),
  plugins: [trimBundle('page'), solid(), tailwindcss(), katexWoff2Only()],
  server: { port: 1420, strictPort: true, fs: { allow: ['..'] } },
  worker: { format: 'es', plugins: () => [trimBundle('worker')] },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    rolldownOptions: {
      // By default the bundler folds modules that only lazily loaded parts share into chunks the entry
      // already loads, so the first screen would wait for code of screens behind it.
      experimental: { chunkOptimization: { avoidRedundantChunkLoads: false } },
      output: {
        // The map and drawing libraries get chunks named after them: the map views tell a failure
        // of these libraries from any other by the chunk names in its stack.
        codeSplitting: {
          groups: [
            { name: 'maplibre', test: /node_modules[\\/]maplibre-gl[\\/]/ },
            { name: 'terra-draw', test: /node_modules[\\/]terra-draw/ },
          ],
        },
      },
    },
  },
})
