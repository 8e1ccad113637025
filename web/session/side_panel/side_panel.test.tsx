import { createMemoryHistory, MemoryRouter, Route } from '@solidjs/router'
import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { createSignal, type JSX } from 'solid-js'
import { createStore } from 'solid-js/store'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { GlobalSDKProvider, GlobalSyncProvider, SDKProvider, ServerProvider, SyncProvider } from '../../client/contexts'
import { fakeServer, healthyRoutes } from '../../client/fake_server'
import type { FileDiff } from '../../client/types'
import { memoryPlatform } from '../../client/test_platform'
import { LayoutProvider, layoutDefaults, useLayout, type LayoutValue } from '../../shell/layout'
import { PlatformProvider } from '../../shell/platform'
import { ToastRegion } from '../../shell/toast'
import type { CodeProps } from '../diff/code_view'
import { ExternalViewsProvider, type ExternalViews } from '../external_views'
import { FileProvider } from '../file'
import { fileTab } from '../file_paths'
import { PromptProvider } from '../prompt'
import { tabTrigger } from '../../shell/ui'
import { CodeComponentProvider, DiffComponentProvider } from '../renderers'
import { SidePanel } from './side_panel'

afterEach(() => {
  cleanup()
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

function StubCode(props: CodeProps): JSX.Element {
  return <pre data-component="code">{String(props.file.contents)}</pre>
}

/** The side panel of the page without a session, over stored tabs, against a scripted server. */
function mount(stored: { all: string[]; active?: string }, views: ExternalViews = {}, diffs: FileDiff[] = []) {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  const server = fakeServer(
    healthyRoutes({
      'GET /global/event': () => new Response(new ReadableStream()),
      'GET /file/content': (_request: Request, url: URL) => ({ type: 'text', content: `contents of ${url.searchParams.get('path')}` }),
    }),
  )
  const platform = { ...memoryPlatform(), fetch: server.fetch, openLink: async () => {} }
  const [store, setStore] = createStore<LayoutValue>({ ...layoutDefaults(), sessionTabs: { '/w': stored } })
  const [ready] = createSignal(true)
  const history = createMemoryHistory()
  history.set({ value: '/session' })
  let layout!: ReturnType<typeof useLayout>
  render(() => (
    <PlatformProvider value={platform as never}>
      <ServerProvider defaultUrl="http://server">
        <GlobalSDKProvider>
          <GlobalSyncProvider>
            <MemoryRouter history={history}>
              <Route
                path="/session/:id?"
                component={() => (
                  <LayoutProvider persisted={() => [store, setStore, ready]} removeScopedStore={() => {}}>
                    <SDKProvider directory="/w">
                      <SyncProvider>
                        <FileProvider>
                          <PromptProvider>
                            <CodeComponentProvider component={StubCode}>
                              <DiffComponentProvider component={() => <pre data-component="diff" />}>
                                <ExternalViewsProvider views={views}>
                                  {(() => {
                                    layout = useLayout()
                                    const openFile = (path: string) => layout.tabs({ directory: '/w' }).open(fileTab(path))
                                    return <SidePanel sessionID={undefined} diffs={diffs} view={layout.view('/w')} onViewFile={openFile} />
                                  })()}
                                </ExternalViewsProvider>
                              </DiffComponentProvider>
                            </CodeComponentProvider>
                          </PromptProvider>
                        </FileProvider>
                      </SyncProvider>
                    </SDKProvider>
                  </LayoutProvider>
                )}
              />
            </MemoryRouter>
          </GlobalSyncProvider>
        </GlobalSDKProvider>
      </ServerProvider>
      <ToastRegion />
    </PlatformProvider>
  ))
  return { tabs: () => store.sessionTabs['/w'] }
}

const tabNames = () => [...document.querySelectorAll('[data-slot="file-tab-name"]')].map((name) => name.textContent)

describe('side panel file tabs', () => {
  const NAMES = ['q"uote.txt', 'line\nfeed.txt', 'a]b.txt', 'back\\slash.txt', '#hash.txt', 'dir/x#1?.md']

  it.each(NAMES)('shows a stored file tab for %j, its file and the tab next to it', async (name) => {
    const { tabs } = mount({ all: ['listings', fileTab(name), fileTab('next.txt')], active: fileTab(name) })
    await vi.waitFor(() => expect(tabNames()).toEqual([name.split('/').pop(), 'next.txt']))
    // Focus and the arrow keys are where the tab list looks tabs up by key.
    const trigger = document.querySelectorAll<HTMLElement>('[data-slot="file-tab"] [data-slot="tabs-trigger"]')[0]
    trigger.focus()
    fireEvent.keyDown(trigger, { key: 'ArrowRight' })
    await vi.waitFor(() => expect(tabs().active).toBe(fileTab('next.txt')))
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowLeft' })
    await vi.waitFor(() => expect(tabs().active).toBe(fileTab(name)))
    await vi.waitFor(() => expect(document.querySelector('[data-component="code"]')?.textContent).toBe(`contents of ${name}`))
    expect(tabs().all).toEqual(['listings', fileTab(name), fileTab('next.txt')])
  })

  // A tab body and a kept-alive layer: each fails in its own place and the stored tabs all stay.
  it.each([
    ['listings', { ListingsTab: broken('the listings could not be drawn') }],
    ['map', { MapTab: broken('the map could not be drawn') }],
  ] as const)('shows the failure of the %s tab in its place and keeps the other tabs', async (id, views) => {
    const stored = { all: [id, 'customers', fileTab('a.txt')], active: id }
    const { tabs } = mount(stored, { CustomersTab: () => <p>the customers</p>, ...views })
    const failure = await screen.findByText(`This tab could not be shown: the ${id} could not be drawn`)
    expect(failure.closest(id === 'map' ? '[data-slot="side-panel-layer"]' : '[data-slot="tabs-content"]')).toBeTruthy()
    expect(screen.queryByText('Could not show the open tabs')).toBeNull()
    expect(tabNames()).toEqual(['a.txt'])
    fireEvent.click(document.querySelector('[data-slot="file-tab"] [data-slot="tabs-trigger"]')!)
    await vi.waitFor(() => expect(document.querySelector('[data-component="code"]')?.textContent).toBe('contents of a.txt'))
    expect(tabs()).toEqual({ all: stored.all, active: fileTab('a.txt') })
  })
})

// A control that goes when pressed takes the focus with it: pressed in the window, it had the focus.
describe('side panel focus when the pressed control goes', () => {
  const panel = () => document.querySelector<HTMLElement>('[data-component="side-panel"]')!
  const trigger = (id: string) => tabTrigger(panel(), id)
  const tooltips = () => [...document.querySelectorAll('[data-component="tooltip"]')].map((t) => t.textContent)
  const pressFocused = (button: HTMLElement) => {
    button.focus()
    fireEvent.click(button)
  }

  it.each(['listings', 'customers', 'map', 'explore'])(
    'hands the focus of the %s open button to the tab it opened, without a tooltip',
    async (id) => {
      const { tabs } = mount({ all: [] })
      await vi.waitFor(() => expect(document.querySelector(`[data-open-tab="${id}"]`)).not.toBeNull())
      pressFocused(document.querySelector<HTMLElement>(`[data-open-tab="${id}"]`)!)
      expect(tabs().active).toBe(id)
      expect(document.activeElement).toBe(trigger(id))
      // The other open buttons stay, and none of them shows its tooltip.
      expect(tooltips()).toEqual([])
    },
  )

  it.each([
    ['the tab left of it', { all: ['listings', 'map', fileTab('a.txt')], active: 'map' }, 'map', 'listings'],
    [
      'the first tab, a file whose name holds a quote',
      { all: ['map', fileTab('q"uote.txt')], active: 'map' },
      'map',
      fileTab('q"uote.txt'),
    ],
    [
      'the tab left of a closed file tab',
      { all: ['customers', fileTab('a.txt')], active: fileTab('a.txt') },
      fileTab('a.txt'),
      'customers',
    ],
    ['the tab still shown', { all: ['listings', 'customers'], active: 'listings' }, 'customers', 'listings'],
  ])('hands the focus of a close button to %s', async (_, stored, closed, next) => {
    const { tabs } = mount(stored)
    await vi.waitFor(() => expect(trigger(closed)).toBeDefined())
    pressFocused(trigger(closed)!.parentElement!.querySelector<HTMLElement>('[data-slot="tabs-trigger-close-button"] button')!)
    expect(tabs().all).not.toContain(closed)
    expect(document.activeElement).toBe(trigger(next))
    expect(tooltips()).toEqual([])
  })

  it('hands the focus of explore\'s "Gửi Chat", which closes the tab, to the tab shown', async () => {
    const { tabs } = mount(
      { all: ['explore', 'customers'], active: 'explore' },
      { ExploreTab: (props) => <button data-slot="send-to-chat" onClick={() => props.onSendToChat('MAP-2')} /> },
    )
    const send = await vi.waitFor(() => {
      const button = document.querySelector<HTMLElement>('[data-slot="send-to-chat"]')
      expect(button).not.toBeNull()
      return button!
    })
    pressFocused(send)
    expect(tabs()).toEqual({ all: ['customers'], active: 'customers' })
    expect(document.activeElement).toBe(trigger('customers'))
  })

  it("hands the focus of the review's view button, which goes with the review, to the file's tab", async () => {
    // The review's diff style switch measures its items; jsdom has no layout to observe.
    vi.stubGlobal(
      'ResizeObserver',
      class {
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    )
    const { tabs } = mount({ all: [], active: 'review' }, {}, [{ file: 'src/a.ts', additions: 1, deletions: 0 }])
    await vi.waitFor(() => expect(document.querySelector('[data-slot="session-review-view-button"]')).not.toBeNull())
    pressFocused(document.querySelector<HTMLElement>('[data-slot="session-review-view-button"]')!)
    expect(tabs().active).toBe(fileTab('src/a.ts'))
    expect(document.activeElement).toBe(trigger(fileTab('src/a.ts')))
  })

  it('hands the focus of the last close button to the panel', async () => {
    mount({ all: ['map'], active: 'map' })
    await vi.waitFor(() => expect(trigger('map')).toBeDefined())
    pressFocused(trigger('map')!.parentElement!.querySelector<HTMLElement>('[data-slot="tabs-trigger-close-button"] button')!)
    expect(trigger('map')).toBeUndefined()
    expect(document.activeElement).toBe(panel())
    expect(tooltips()).toEqual([])
  })

  it('leaves a focus that was elsewhere where it is: a middle click closes a tab without taking it', async () => {
    const { tabs } = mount({ all: ['listings', 'customers'], active: 'listings' })
    const field = document.body.appendChild(document.createElement('textarea'))
    await vi.waitFor(() => expect(trigger('customers')).toBeDefined())
    field.focus()
    fireEvent(trigger('customers')!.parentElement!, new MouseEvent('auxclick', { button: 1, bubbles: true }))
    expect(tabs().all).toEqual(['listings'])
    expect(document.activeElement).toBe(field)
    field.remove()
  })
})

function broken(message: string) {
  return () => {
    throw new Error(message)
  }
}
