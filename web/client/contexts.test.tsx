import { render, screen } from '@solidjs/testing-library'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { PlatformProvider } from '../shell/platform'
import { GlobalSDKProvider, GlobalSyncProvider, ServerProvider, useGlobalSync } from './contexts'
import { fakeServer, healthyRoutes } from './fake_server'
import { memoryPlatform } from './test_platform'

afterEach(() => {
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

function mount(routes: Parameters<typeof fakeServer>[0]) {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  const server = fakeServer({ ...routes, 'GET /global/event': () => new Response(new ReadableStream()) })
  const platform = { ...memoryPlatform(), fetch: server.fetch, openLink: async () => {} }
  function App() {
    const sync = useGlobalSync()
    return <p>projects: {sync.data.project.length}</p>
  }
  render(() => (
    <PlatformProvider value={platform as never}>
      <ServerProvider defaultUrl="http://server">
        <GlobalSDKProvider>
          <GlobalSyncProvider>
            <App />
          </GlobalSyncProvider>
        </GlobalSDKProvider>
      </ServerProvider>
    </PlatformProvider>
  ))
}

describe('GlobalSyncProvider', () => {
  it('shows the connecting screen until the global store is ready, then the application', async () => {
    let answer!: (value: unknown) => void
    mount(healthyRoutes({ 'GET /provider/auth': () => new Promise((resolve) => (answer = resolve)) }))
    expect(await screen.findByText('Đang kết nối...')).toBeTruthy()
    expect(screen.getByText('Korth')).toBeTruthy()
    await vi.waitFor(() => expect(answer).toBeDefined())
    answer({})
    expect(await screen.findByText('projects: 2')).toBeTruthy()
    expect(screen.queryByText('Đang kết nối...')).toBeNull()
  })

  it('shows the error page when the server is not healthy', async () => {
    mount(healthyRoutes({ 'GET /global/health': { healthy: false } }))
    expect(await screen.findByText('Đã xảy ra lỗi')).toBeTruthy()
    const details = document.querySelector('textarea') as HTMLTextAreaElement
    expect(details.value).toContain('Could not connect to server. Is there a server running at `http://server`?')
  })

  it('the hook outside its provider says so', () => {
    expect(() => render(() => <>{useGlobalSync().ready()}</>)).toThrow('useGlobalSync must be used within GlobalSyncProvider')
  })
})
