import { fileURLToPath } from 'node:url'
import { defineConfig } from 'vitest/config'
import solid from 'vite-plugin-solid'
import { makerAddresses } from './maker_addresses'

export default defineConfig({
  plugins: [solid()],
  define: makerAddresses(),
  resolve: {
    conditions: ['development', 'browser'],
    alias: { 'shiki/wasm': fileURLToPath(new URL('test_support/onig_wasm_node.ts', import.meta.url)) },
  },
  test: {
    include: [
      'app/**/*.test.{ts,tsx}',
      'shell/**/*.test.{ts,tsx}',
      'client/**/*.test.{ts,tsx}',
      'session/**/*.test.{ts,tsx}',
      'realestate/**/*.test.{ts,tsx}',
    ],
    environment: 'jsdom',
    // A test's deadline only catches a hang. On a busy machine (CI has two cores for all the workers)
    // a first render in jsdom alone can take seconds, and the default of 5 s failed sound tests.
    testTimeout: 30_000,
    // The same reasoning for vi.waitFor's own bound.
    setupFiles: ['test_support/patient_wait_for.ts'],
    // Processed like the page's own code, so that its engine import takes the alias above.
    server: { deps: { inline: [/@pierre\/diffs/] } },
  },
})
