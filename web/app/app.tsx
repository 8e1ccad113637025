// The inner half of the page's provider tree, loaded behind the first screen (see boot.tsx): the
// server-bound contexts, the router and its routes.
import { Navigate, Route, Router, type RouteSectionProps } from '@solidjs/router'
import { createMemo, lazy, onCleanup, onMount, Show, Suspense, type JSX } from 'solid-js'
import {
  GlobalSDKProvider,
  GlobalSyncProvider,
  ModelsProvider,
  NotificationProvider,
  PermissionProvider,
  ServerProvider,
  SettingsProvider,
  useServer,
  useSettings,
} from '../client/contexts'
import { CommandProvider } from '../shell/command'
import type { DesktopPlatform } from '../shell/desktop_platform'
import { LayoutProvider } from '../shell/layout'
import { AuthCallbackPage } from '../shell/sign_in_screens'
import { mountToastRegion } from '../shell/toast'
import { FileProvider } from '../session/file'
import { PromptProvider } from '../session/prompt'
import { TerminalProvider } from '../session/terminal'
import { ExternalViewsProvider, type ExternalViews } from '../session/external_views'
import { useMarked } from '../session/renderers'
import { SessionExploreTab, SessionMapTab } from '../realestate/map/lazy_tabs'
import { AppShell } from './app_shell'
import { HighlightsProvider } from './highlights'
import { layoutStore } from './layout_store'
import { ProviderConnectDialog, ProviderListDialog } from './provider_dialogs'

// The real-estate tool cards join the registry before the page that draws them is loaded.
const SessionPage = lazy(() => import('../realestate/tool_cards').then(() => import('../session/page/session_page')))

// The session page's side panel shows the real-estate views, and its model dialogs lead to the
// provider dialogs of the settings; both live above the session view, so they are handed in here.
const sessionViews: ExternalViews = {
  ProviderListDialog,
  ProviderConnectDialog,
  ListingsTab: lazy(() => import('../realestate/listings_tab').then((module) => ({ default: module.SessionListingsTab }))),
  CustomersTab: lazy(() => import('../realestate/customers_tab').then((module) => ({ default: module.SessionCustomersTab }))),
  MapTab: SessionMapTab,
  ExploreTab: SessionExploreTab,
}

function SessionRoute(): JSX.Element {
  return (
    <ExternalViewsProvider views={sessionViews}>
      <TerminalProvider>
        <FileProvider>
          <PromptProvider>
            <Suspense fallback={<div class="flex h-full w-full items-center justify-center text-text-weak">Loading...</div>}>
              <SessionPage />
            </Suspense>
          </PromptProvider>
        </FileProvider>
      </TerminalProvider>
    </ExternalViewsProvider>
  )
}

function Highlights(props: { children?: JSX.Element }): JSX.Element {
  const settings = useSettings()
  return (
    <HighlightsProvider
      releaseNotes={settings.general.releaseNotes}
      setReleaseNotes={settings.general.setReleaseNotes}
      settingsReady={settings.ready}
    >
      {props.children}
    </HighlightsProvider>
  )
}

/** Re-mounts everything below it whenever the active server URL changes. */
function ServerScope(props: { children: () => JSX.Element }): JSX.Element {
  const server = useServer()
  const url = createMemo(() => server.url)
  return (
    <Show when={url()} keyed>
      {(_url) => props.children()}
    </Show>
  )
}

/**
 * Signed in and idle: the session view's code and the Markdown worker (its parser, maths and
 * highlighter) start loading, so that the first session opened after start does not wait for them.
 */
function preloadWhenIdle() {
  const marked = useMarked()
  onMount(() => {
    const preload = () => {
      void SessionPage.preload()
      void marked.parse('').catch(() => {}) // a failure shows again, and is reported, with the first real text
    }
    if (typeof requestIdleCallback === 'function') {
      const idle = requestIdleCallback(preload, { timeout: 3000 })
      onCleanup(() => cancelIdleCallback(idle))
    } else {
      const timer = setTimeout(preload, 1000)
      onCleanup(() => clearTimeout(timer))
    }
  })
}

/** Everything bound to the local agent server and a signed-in user, from the server list down to the routes. */
export function App(props: { platform: DesktopPlatform; defaultServerUrl: string }): JSX.Element {
  const platform = props.platform
  // Once, for the rest of the page's life, even when the user signs out again.
  mountToastRegion()
  preloadWhenIdle()

  const routeRoot = (route: RouteSectionProps) => {
    // Made here, once: a prop written as a call is a getter that runs the call again whenever the
    // prop is read, as in a key handler, where no context is current.
    const settings = useSettings()
    const keybinds = () => ({ ...settings.current.keybinds })
    const layout = layoutStore(platform)
    return (
      <PermissionProvider>
        <LayoutProvider {...layout}>
          <NotificationProvider>
            <CommandProvider keybinds={keybinds}>
              <AppShell>{route.children}</AppShell>
            </CommandProvider>
          </NotificationProvider>
        </LayoutProvider>
      </PermissionProvider>
    )
  }

  return (
    <ServerProvider defaultUrl={props.defaultServerUrl}>
      <ServerScope>
        {() => (
          <GlobalSDKProvider>
            <GlobalSyncProvider>
              <SettingsProvider>
                <Highlights>
                  <ModelsProvider>
                    <Router root={routeRoot}>
                      <Route path="/auth/callback" component={AuthCallbackPage} />
                      <Route path="/" component={() => <Navigate href="/session" />} />
                      <Route path="/session/:id?" component={SessionRoute} />
                      <Route path="*" component={() => null} />
                    </Router>
                  </ModelsProvider>
                </Highlights>
              </SettingsProvider>
            </GlobalSyncProvider>
          </GlobalSDKProvider>
        )}
      </ServerScope>
    </ServerProvider>
  )
}
