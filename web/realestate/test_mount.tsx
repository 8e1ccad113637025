// Mounts real-estate views for tests under the real client contexts, over a scripted server whose
// event stream the test feeds.
import { configure, render } from '@solidjs/testing-library'
import type { JSX } from 'solid-js'
import { vi } from 'vitest'
import { GlobalSDKProvider, SDKProvider, ServerProvider } from '../client/contexts'
import { fakeServer } from '../client/fake_server'
import { memoryPlatform } from '../client/test_platform'
import { DialogProvider } from '../shell/dialog'
import { PlatformProvider } from '../shell/platform'

type Routes = Parameters<typeof fakeServer>[0]

// The whole client stack mounts for each test; on a busy machine that takes longer than the defaults allow.
configure({ asyncUtilTimeout: 5_000 })
vi.setConfig({ testTimeout: 20_000 })

export const DIRECTORY = '/home/an/du-an'

export function mountWithServer(routes: Routes, ui: () => JSX.Element, directory = DIRECTORY) {
  const encoder = new TextEncoder()
  let push!: (text: string) => void
  const stream = new ReadableStream<Uint8Array>({ start: (controller) => void (push = (text) => controller.enqueue(encoder.encode(text))) })
  const server = fakeServer({
    'GET /global/health': { healthy: true },
    'GET /global/event': () => new Response(stream, { headers: { 'content-type': 'text/event-stream' } }),
    ...routes,
  })
  const platform = { ...memoryPlatform(), fetch: server.fetch, openLink: () => {} }
  const utils = render(() => (
    <PlatformProvider value={platform as never}>
      <ServerProvider defaultUrl="http://server">
        <GlobalSDKProvider>
          <SDKProvider directory={directory}>
            <DialogProvider>{ui()}</DialogProvider>
          </SDKProvider>
        </GlobalSDKProvider>
      </ServerProvider>
    </PlatformProvider>
  ))
  return {
    ...utils,
    server,
    /** Sends one item down the event stream, as the server does after a change. */
    emit(type: string, dir = directory, properties: unknown = {}) {
      push(`data: ${JSON.stringify({ directory: dir, payload: { type, properties } })}\n\n`)
    },
    requests: (path: string) => server.requests.filter((r) => new URL(r.url).pathname === path),
  }
}

/** A promise with its resolve and reject at hand. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void
  let reject!: (error: unknown) => void
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)))
  return { promise, resolve, reject }
}

export const quiet = () => {
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'log').mockImplementation(() => {})
}
