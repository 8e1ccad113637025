import { defineConfig } from 'vitest/config'

// End-to-end tests drive the real Korth window (built into ../build/bin) through WebKitWebDriver
// under a private Xvfb display. One app at a time, so files run one after another.
export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.ts'],
    environment: 'node',
    fileParallelism: false,
    sequence: { concurrent: false },
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
})
