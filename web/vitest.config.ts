import { defineConfig } from 'vitest/config'
import solid from 'vite-plugin-solid'

export default defineConfig({
  plugins: [solid()],
  resolve: { conditions: ['development', 'browser'] },
  test: {
    include: ['app/**/*.test.{ts,tsx}', 'shell/**/*.test.{ts,tsx}', 'client/**/*.test.{ts,tsx}', 'session/**/*.test.{ts,tsx}', 'realestate/**/*.test.{ts,tsx}'],
    environment: 'jsdom',
  },
})
